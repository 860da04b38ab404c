#include "addin/registration_tables.h"

namespace addin {
namespace {

constexpr CommandRow kCommands[] = {
    {"fSetupServer", "Brantwell Veltrana"},    {"BWLVT_PlotMap", "Brantwell Veltrana"},
    {"BWLVT_BulkLoad", "Brantwell Veltrana"},  {"fPinboardWizard", "Brantwell Retail"},
    {"fChipWizard", "Brantwell Veltrana"},     {"fChipData", "Brantwell Veltrana"},
};

constexpr MenuRow kMenu[] = {
    {"Veltrana", "", "Brantwell Veltrana Functions"},
    {"&Plot Map", "BWLVT_PlotMap", "Plot a range of cells onto a Geographic map"},
    {"Pinboard &Wizard", "fPinboardWizard", "Wizard to enter Pinboard values into active cell"},
    {"&Chip Wizard", "fChipWizard", "Wizard to design formulas using processing chips into active cell"},
    {"Configure &Server", "fSetupServer", "Setup connection to a Veltrana Server"},
};

// Several help texts end in a blank; it is part of the text.
constexpr const char* kPinboardHelp[] = {
    "Name of Pinboard Cell",  "Parameter 1 (optional)", "Parameter 2 (optional)", "Parameter 3 (optional)",
    "Parameter 4 (optional)", "Parameter 5 (optional)", "Parameter 6 (optional)", "Row (optional)",
    "Column (optional)",      "Server override (optional) ",
};
constexpr const char* kFilterHelp[] = {"Name Filter to apply", "Parameter 1", "Parameter 2", "Parameter 3",
                                       "Parameter 4 "};
constexpr const char* kChipHelp[] = {"Chip Name",        "Output Field",     "Result Index",     "Optional Input 1",
                                     "Optional Input 2", "Optional Input 3", "Optional Input 4 "};
constexpr const char* kChipArrayHelp[] = {"Chip Name",        "Output Fields",    "Optional Input 1",
                                          "Optional Input 2", "Optional Input 3", "Optional Input 4 "};
constexpr const char* kChipJoinHelp[] = {"Optional Input 1", "Optional Input 2", "Optional Input 3",
                                         "Optional Input 4 "};
constexpr const char* kElementHelp[] = {"List Of Values", "Element Index", "Delimiter", "Value if invalid index",
                                        "Options"};

constexpr const char* kPinboardArgs = "Cell Name,P1,P2,P3,P4,P5,P6,Row,Column,Server Override";
constexpr const char* kPinboardFunctionHelp = "Values from Reporting Server";
constexpr const char* kChipArgs = "Chip Name,Output Field,Result Index,Input 1,Input 2,Input 3,Input 4";

const FunctionRow kFunctions[] = {
    {"FuncPinboardOld", "RCCCCCCCCCC!", "PinboardOld", kPinboardArgs, kPinboardFunctionHelp, "Veltrana",
     kPinboardHelp},
    {"FuncPinboard", ">CCCCCCCCCCX!$", "Pinboard", kPinboardArgs, kPinboardFunctionHelp, "Veltrana", kPinboardHelp},
    {"FuncFilter", "RCCCCC!", "FunctionFilter", "Filter Name,P1,P2,P3,P4",
     "Creates a filter which can be used to restrict other functions results", "Veltrana", kFilterHelp},
    {"BWLVT_ChipNew", ">CCNUUUUX!$", "Chip", kChipArgs, "Invoke a Chip to process and return information",
     "Veltrana", kChipHelp},
    {"BWLVT_ChipArray", "RCCRRRR!", "ChipArray", "Chip Name,Output Field,Input 1,Input 2,Input 3,Input 4",
     "Invoke a Chip to process and return an array of information", "Veltrana", kChipArrayHelp},
    {"BWLVT_ChipStatic", "RCCCRRRR", "ChipCache", kChipArgs,
     "Invoke a Chip to process and return information, but allow Excel to save values for faster calculations",
     "Veltrana", kChipHelp},
    {"BWLVT_ChipAnd", "RCCNRRRR", "ChipAnd", "Input 1,Input 2,Input 3,Input 4",
     "Join selection controls together in order to make long requests", "Veltrana", kChipJoinHelp},
    {"BWLVT_ChipOr", "RCCNRRRR", "ChipOr", "Input 1,Input 2,Input 3,Input 4",
     "Provide a range of OR selection controls for Chip() function", "Veltrana", kChipJoinHelp},
    {"BWL_StringElement", "UUJCCC$", "Element", "List Of Values,Element#,Delimiter,Blank Value,Options",
     "Extract a single value from a list of values", "Text", kElementHelp},
};

}  // namespace

std::span<const CommandRow> CommandTable() { return kCommands; }
std::span<const MenuRow> MenuTable() { return kMenu; }
std::span<const FunctionRow> FunctionTable() { return kFunctions; }

}  // namespace addin
