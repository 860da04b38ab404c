#include "buckets/bucket_parameter.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <vector>

#include "base/ascii.h"
#include "base/no_destructor.h"
#include "buckets/object_identity.h"

namespace buckets {

using base::EqualNoCase;
namespace {

struct BucketParameter {
    std::uint32_t identity = 0;
    CellKey cell;
    std::string name;
    std::string value;
    std::string referenceText;
};

struct ParameterList {
    std::mutex lock;
    std::vector<std::unique_ptr<BucketParameter>> entries;  // in order of creation
};

ParameterList& TheParameterList() {
    static base::NoDestructor<ParameterList> list;
    return *list;
}

}  // namespace

std::string SetBucketParameter(const CellKey& cell, std::string_view name, std::string_view value,
                               std::string_view referenceText) {
    ParameterList& list = TheParameterList();
    std::lock_guard<std::mutex> g(list.lock);
    BucketParameter* parameter = nullptr;
    for (const auto& p : list.entries) {
        if (p->cell == cell) {
            parameter = p.get();
            break;
        }
    }
    if (parameter == nullptr) {
        list.entries.push_back(std::make_unique<BucketParameter>());
        parameter = list.entries.back().get();
        parameter->identity = NextObjectIdentity();
        parameter->cell = cell;
    }
    parameter->name.assign(name);
    parameter->value.assign(value);
    parameter->referenceText.assign(referenceText);
    if (parameter->referenceText.empty()) {
        char text[40];
        std::snprintf(text, sizeof text, "Bucket Parameter %8.8x", static_cast<unsigned>(parameter->identity));
        parameter->referenceText = text;
    }
    return parameter->referenceText;
}

std::optional<std::string> BucketParameterValue(std::string_view referenceText) {
    ParameterList& list = TheParameterList();
    std::lock_guard<std::mutex> g(list.lock);
    for (const auto& p : list.entries)
        if (EqualNoCase(p->referenceText, referenceText)) return p->value;
    return std::nullopt;
}

}  // namespace buckets
