#include "tools/xlhost/cli.h"

#include <charconv>
#include <exception>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/registry.h"
#include "tools/xlhost/excel_host.h"
#include "tools/xlhost/host_platform.h"
#include "tools/xlhost/registry_assignment.h"
#include "tools/xlhost/run_modes.h"
#include "tools/xlhost/ui/ui_backend_factory.h"
#include "tools/xlhost/ui/ui_script.h"
#include "tools/xlhost/ui/ui_session.h"

namespace xlhost {
namespace {

constexpr int kExitHostFailed = 1;
constexpr int kExitBadArguments = 2;

const char* const kUsage =
    "usage: xlhost [--addin PATH] [--threads N] [--reg 'HKCU\\Software\\...\\Name=Value']... [--ui SCRIPT] eval FORMULA...\n"
    "       xlhost [options] [--ui SCRIPT] sheet FILE [--select RANGE] [--command NAME]\n"
    "       xlhost [options] registrations\n";

enum class Mode { Eval, Sheet, Registrations };

struct RegistryAssignment {
    platform::Hive hive{};
    std::string key;
    std::string name;
    std::string value;
};

struct Options {
    std::optional<std::string> addin;
    int threads = 4;
    std::vector<RegistryAssignment> registryAssignments;
    int opens = 1;              // hidden --open-twice: xlAutoOpen a second time, as a second open in Excel
    int asyncWaitMs = 30000;    // hidden --async-wait-ms: how long an asynchronous call may take
    bool showClose = false;     // hidden --show-close: what the add-in's xlAutoClose left behind
    int lingerMs = 0;           // hidden --linger-ms: the process lives on after the unload, as Excel does
    std::optional<ui::Script> uiScript;  // --ui: worked on the add-in's windows while the command runs
    Mode mode = Mode::Eval;
    std::vector<Expr> formulas;
    std::vector<SheetEntry> sheet;
    std::optional<Area> selection;
    std::optional<std::string> command;
};

std::optional<int> ParseInt(std::string_view text) {
    int value = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

class ArgReader {
public:
    explicit ArgReader(std::vector<std::string> args) : args_(std::move(args)) {}
    bool Done() const { return next_ >= args_.size(); }
    const std::string& Peek() const { return args_[next_]; }
    std::string Take() { return args_[next_++]; }
    // The value after an option; nothing (and the reason in error) when the command line ends first.
    std::optional<std::string> TakeValue(const std::string& option, std::string& error) {
        if (Done()) {
            error = option + " needs a value";
            return std::nullopt;
        }
        return Take();
    }

private:
    std::vector<std::string> args_;
    std::size_t next_ = 0;
};

bool ParseGlobalOption(const std::string& option, ArgReader& reader, Options& options, std::string& error) {
    auto value = reader.TakeValue(option, error);
    if (!value) return false;
    if (option == "--addin") {
        options.addin = *value;
    } else if (option == "--threads") {
        auto n = ParseInt(*value);
        if (!n || *n < 1 || *n > 64) {
            error = "--threads takes a number from 1 to 64";
            return false;
        }
        options.threads = *n;
    } else if (option == "--reg") {
        RegistryAssignment assignment;
        if (!ParseRegistryAssignment(*value, assignment.hive, assignment.key, assignment.name,
                                               assignment.value)) {
            error = "bad --reg value (want HKCU\\Key\\Name=Value or HKLM\\...): " + *value;
            return false;
        }
        options.registryAssignments.push_back(std::move(assignment));
    } else if (option == "--ui") {
        std::ifstream in(*value, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        if (!in) {
            error = "ui: cannot read the script " + *value;
            return false;
        }
        ui::Script script;
        std::string reason;
        if (!ui::ParseScript(text.str(), script, reason)) {
            error = "ui: " + reason;
            return false;
        }
        options.uiScript = std::move(script);
    } else if (option == "--linger-ms") {
        auto n = ParseInt(*value);
        if (!n || *n < 0 || *n > 600000) {
            error = "--linger-ms takes a number of milliseconds";
            return false;
        }
        options.lingerMs = *n;
    } else if (option == "--async-wait-ms") {
        auto n = ParseInt(*value);
        if (!n || *n < 0) {
            error = "--async-wait-ms takes a number of milliseconds";
            return false;
        }
        options.asyncWaitMs = *n;
    } else {
        error = "unknown option " + option;
        return false;
    }
    return true;
}

bool ParseSheetArguments(ArgReader& reader, Options& options, std::string& error) {
    auto file = reader.TakeValue("sheet", error);
    if (!file) return false;
    std::ifstream in(*file, std::ios::binary);
    if (!in) {
        error = "cannot read sheet file " + *file;
        return false;
    }
    if (!ParseSheetFile(in, options.sheet, error)) {
        error = *file + ": " + error;
        return false;
    }
    while (!reader.Done()) {
        const std::string option = reader.Take();
        auto value = reader.TakeValue(option, error);
        if (!value) return false;
        if (option == "--select") {
            auto range = ParseRangeAddress(*value);
            if (!range) {
                error = "bad range for --select: " + *value;
                return false;
            }
            options.selection = range->ToArea();
        } else if (option == "--command") {
            options.command = *value;
        } else {
            error = "unknown sheet option " + option;
            return false;
        }
    }
    return true;
}

std::optional<Options> ParseArguments(std::vector<std::string> args, std::string& error) {
    Options options;
    ArgReader reader(std::move(args));
    while (!reader.Done() && reader.Peek().rfind("--", 0) == 0) {
        const std::string option = reader.Take();
        if (option == "--open-twice") {
            options.opens = 2;
        } else if (option == "--show-close") {
            options.showClose = true;
        } else if (!ParseGlobalOption(option, reader, options, error)) {
            return std::nullopt;
        }
    }
    if (reader.Done()) {
        error = "missing command: eval, sheet or registrations";
        return std::nullopt;
    }
    const std::string mode = reader.Take();
    if (mode == "eval") {
        options.mode = Mode::Eval;
        while (!reader.Done()) {
            const std::string text = reader.Take();
            ParsedFormula parsed = ParseFormula(text);
            if (!parsed.ok) {
                error = "bad formula '" + text + "': " + parsed.error;
                return std::nullopt;
            }
            options.formulas.push_back(std::move(parsed.root));
        }
    } else if (mode == "sheet") {
        options.mode = Mode::Sheet;
        if (!ParseSheetArguments(reader, options, error)) return std::nullopt;
    } else if (mode == "registrations") {
        options.mode = Mode::Registrations;
        if (!reader.Done()) {
            error = "registrations takes no arguments";
            return std::nullopt;
        }
        if (options.uiScript) {
            error = "--ui goes with eval or sheet";
            return std::nullopt;
        }
    } else {
        error = "unknown command " + mode;
        return std::nullopt;
    }
    return options;
}

// Writes the --reg values before the add-in is loaded, so that it reads them at start-up.
bool WriteRegistry(const std::vector<RegistryAssignment>& assignments, std::string& error) {
    for (const RegistryAssignment& a : assignments) {
        if (!platform::RegistryWriteString(a.hive, a.key, a.name, a.value)) {
            error = "cannot write the registry value " + a.name + " of " + a.key;
            return false;
        }
    }
    return true;
}

int Run(const Options& options) {
    std::string error;
    if (!WriteRegistry(options.registryAssignments, error)) {
        std::cerr << "xlhost: " << error << '\n';
        return kExitHostFailed;
    }
    ExcelHost::Options hostOptions;
    hostOptions.threads = options.threads;
    hostOptions.asyncWait = std::chrono::milliseconds(options.asyncWaitMs);
    ExcelHost host(hostOptions);
    const std::string addin = options.addin ? *options.addin : DefaultAddinPath();
    if (!host.LoadAddin(addin, error)) {
        std::cerr << "xlhost: cannot load the add-in " << addin << ": " << error << '\n';
        return kExitHostFailed;
    }
    for (int i = 0; i < options.opens; ++i) host.OpenAddin();

    // The script's driver attaches to the add-in's windows before the command or formulas start.
    std::unique_ptr<ui::UiSession> session;
    if (options.uiScript) {
        auto backend = ui::MakeUiBackend(*host.Addin(), error);
        if (!backend) {
            std::cerr << "xlhost: ui: " << error << '\n';
            host.UnloadAddin();
            return kExitHostFailed;
        }
        session = std::make_unique<ui::UiSession>(std::move(backend), *options.uiScript, std::cout);
        session->Start();
    }

    int status = 0;
    switch (options.mode) {
        case Mode::Eval: RunEval(host, options.formulas, std::cout); break;
        case Mode::Sheet:
            if (!RunSheet(host, options.sheet, options.selection, options.command, std::cout, std::cerr, error)) {
                std::cerr << "xlhost: " << error << '\n';
                status = kExitBadArguments;
            }
            break;
        case Mode::Registrations: RunRegistrations(host, std::cout); break;
    }
    if (session) {
        const std::vector<std::string> failures = session->Finish();
        for (const std::string& failure : failures) std::cerr << "xlhost: ui: " << failure << '\n';
        if (!failures.empty()) status = kExitHostFailed;
    }
    // The add-in is removed as Excel removes it; its worker threads may still run.
    host.UnloadAddin();
    if (options.showClose) {
        const std::vector<std::string> left = host.GetRegistrations().Names();
        std::cout << "CLOSE " << host.DeletedNames().size() << " names deleted, " << left.size() << " left\n";
        for (const std::string& name : left) std::cout << "LEFT " << name << '\n';
    }
    std::cout.flush();
    // Excel goes on running after it removed an add-in: a worker thread of the add-in that wakes up
    // inside an unloaded module crashes the process meanwhile.
    if (options.lingerMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(options.lingerMs));

    const auto breaches = host.Breaches();
    if (!breaches.empty()) {
        std::cerr << "xlhost: contract breach: " << breaches.front();
        if (breaches.size() > 1) std::cerr << " (and " << breaches.size() - 1 << " more)";
        std::cerr << '\n';
        return kExitHostFailed;
    }
    return status;
}

}  // namespace

int RunCli(int argc, char** argv) {
    PrepareProcess();
    std::string error;
    auto options = ParseArguments(CommandLineArguments(argc, argv), error);
    if (!options) {
        std::cerr << "xlhost: " << error << '\n' << kUsage;
        return kExitBadArguments;
    }
    try {
        return Run(*options);
    } catch (const std::exception& e) {
        std::cerr << "xlhost: internal error: " << e.what() << '\n';
        return kExitHostFailed;
    }
}

}  // namespace xlhost
