// What the add-in registered with REGISTER: the log of every call (for `registrations`) and the table
// of callable functions and commands, found by their Excel names.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/xlhost/type_text.h"
#include "tools/xlhost/value.h"

namespace xlhost {

struct Registration {
    int id = 0;                 // the register id REGISTER answers
    std::string module;
    std::string procedure;
    std::string typeText;
    std::string functionText;   // the Excel name; empty when registered without one
    int macroType = 1;          // 0 hidden function, 1 function, 2 command
    TypeText type;
    void* address = nullptr;

    bool IsCommand() const { return macroType == 2; }
};

class Registrations {
public:
    // Records one REGISTER call with its arguments as given.
    void LogCall(const std::vector<Value>& args);
    // One line per call: the arguments joined by '|' (texts raw, numbers shortest, missing empty).
    std::vector<std::string> DescribeCalls() const;

    // Adds a registration, or replaces the one with the same Excel name; returns the register id,
    // which is the same for every registration of one module and procedure.
    int Add(Registration registration);
    std::optional<Registration> FindByName(std::string_view name) const;
    // The latest registration with this register id (the type text of the last REGISTER counts).
    std::optional<Registration> FindById(int id) const;
    // Deletes an Excel name (xlfSetName without a value): the function is no longer found by it.
    // False when no registration has that name.
    bool RemoveName(std::string_view name);
    // The Excel names still defined, in registration order.
    std::vector<std::string> Names() const;
    // The register id of a procedure of the add-in (the host loads one), when it was registered.
    std::optional<int> FindId(std::string_view procedure) const;

private:
    mutable std::mutex mutex_;
    std::vector<std::vector<Value>> calls_;
    std::vector<Registration> table_;
    std::vector<Registration> latestById_;  // one per register id: the latest registration
    int nextId_ = 1001;  // register ids start here so that they are not mistaken for counts or positions
};

}  // namespace xlhost
