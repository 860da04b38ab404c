#include "tools/xlhost/registrations.h"

#include "tools/xlhost/literal.h"
#include "tools/xlhost/text_codec.h"

namespace xlhost {
void Registrations::LogCall(const std::vector<Value>& args) {
    std::lock_guard lock(mutex_);
    calls_.push_back(args);
}

std::vector<std::string> Registrations::DescribeCalls() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> lines;
    for (const auto& call : calls_) {
        std::string line;
        for (std::size_t i = 0; i < call.size(); ++i) {
            if (i > 0) line += '|';
            line += FormatRaw(call[i]);
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

int Registrations::Add(Registration registration) {
    std::lock_guard lock(mutex_);
    // One register id per module and procedure; one entry per Excel name (or per procedure without one).
    int id = 0;
    for (const Registration& existing : table_) {
        if (EqualsIgnoreCase(existing.module, registration.module) && existing.procedure == registration.procedure) {
            id = existing.id;
        }
    }
    if (id == 0) id = nextId_++;
    registration.id = id;
    bool known = false;
    for (Registration& latest : latestById_) {
        if (latest.id == id) {
            latest = registration;
            known = true;
        }
    }
    if (!known) latestById_.push_back(registration);
    for (Registration& existing : table_) {
        const bool sameName = registration.functionText.empty()
                                  ? existing.functionText.empty() && existing.id == id
                                  : EqualsIgnoreCase(existing.functionText, registration.functionText);
        if (sameName) {
            existing = std::move(registration);
            return id;
        }
    }
    table_.push_back(std::move(registration));
    return id;
}

std::optional<Registration> Registrations::FindByName(std::string_view name) const {
    std::lock_guard lock(mutex_);
    for (const Registration& r : table_) {
        if (!r.functionText.empty() && EqualsIgnoreCase(r.functionText, name)) return r;
    }
    return std::nullopt;
}

std::optional<Registration> Registrations::FindById(int id) const {
    std::lock_guard lock(mutex_);
    for (const Registration& r : latestById_) {
        if (r.id == id) return r;
    }
    return std::nullopt;
}

bool Registrations::RemoveName(std::string_view name) {
    std::lock_guard lock(mutex_);
    for (auto it = table_.begin(); it != table_.end(); ++it) {
        if (!it->functionText.empty() && EqualsIgnoreCase(it->functionText, name)) {
            table_.erase(it);
            return true;
        }
    }
    return false;
}

std::vector<std::string> Registrations::Names() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> names;
    for (const Registration& r : table_) {
        if (!r.functionText.empty()) names.push_back(r.functionText);
    }
    return names;
}

std::optional<int> Registrations::FindId(std::string_view procedure) const {
    std::lock_guard lock(mutex_);
    for (const Registration& r : latestById_) {
        if (r.procedure == procedure) return r.id;
    }
    return std::nullopt;
}

}  // namespace xlhost
