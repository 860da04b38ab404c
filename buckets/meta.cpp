#include "buckets/meta.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <vector>

#include "base/ascii.h"
#include "base/no_destructor.h"
#include "net/field_conversion.h"
#include "net/kexo_field.h"
#include "net/transport/client_http.h"
#include "net/wire_fields.h"

namespace buckets {

using base::EqualNoCase;
namespace {

constexpr std::size_t kMaxBucketName = 100;
constexpr std::size_t kMaxDisplayName = 77;
constexpr std::size_t kMaxFieldName = 99;

constexpr std::uint32_t kFieldDisplayName = 71;
constexpr std::uint32_t kFieldBucketName = 1010;
constexpr std::uint32_t kFieldName = 162;
constexpr std::uint32_t kFieldSecondName = 163;
constexpr std::uint32_t kFieldId = 10;

struct MetaList {
    std::mutex lock;
    std::vector<std::unique_ptr<Meta>> entries;
};

MetaList& TheMetaList() {
    static base::NoDestructor<MetaList> list;
    return *list;
}

std::string TextField(const net::KexoLibClient& answer, std::uint32_t id, std::size_t maxLength) {
    std::string text;
    if (!answer.GetText(id, 0, text, true)) return {};
    if (text.size() > maxLength) text.resize(maxLength);
    return text;
}

bool SameBytes(net::ByteRange a, net::ByteRange b) { return std::equal(a.begin(), a.end(), b.begin(), b.end()); }

// A name field of a "DMEF" entry as the entry is read: text, at most 99 characters.
bool NameMatches(const net::KexoField& f, std::string_view fieldName) {
    if (f.type != 's') return false;
    std::string_view name = f.text();
    if (name.size() > kMaxFieldName) name = name.substr(0, kMaxFieldName);
    return EqualNoCase(name, fieldName);
}

}  // namespace

Meta::Meta(std::string name, std::unique_ptr<net::KexoLibClient> answer)
    : name_(std::move(name)), answer_(answer ? std::move(answer) : std::make_unique<net::KexoLibClient>()) {}

std::string Meta::BucketName() const { return TextField(*answer_, kFieldBucketName, kMaxBucketName); }

std::string Meta::DisplayName() const { return TextField(*answer_, kFieldDisplayName, kMaxDisplayName); }

const Meta& FindMetadata(std::string_view setName) {
    net::KexoLibClient request;
    request.BeginRecord("DMET");
    request.AddString(net::wire::dmet::kMetadataName, setName);
    auto answer = std::make_unique<net::KexoLibClient>();
    net::HttpPost(request, *answer, nullptr);  // a failed request leaves the answer empty

    MetaList& list = TheMetaList();
    std::lock_guard<std::mutex> g(list.lock);
    // Every call asks the server again, but an answer equal to one already kept is not kept twice: a
    // sheet recalculating the same chips would otherwise grow the list without end.
    for (const auto& kept : list.entries) {
        if (kept->name() == setName && SameBytes(kept->answer().SearchRange(), answer->SearchRange()) &&
            kept->answer().AnswerType() == answer->AnswerType()) {
            return *kept;
        }
    }
    list.entries.push_back(std::make_unique<Meta>(std::string(setName), std::move(answer)));
    return *list.entries.back();
}

std::int32_t FieldIdFromMetadata(const Meta& meta, std::string_view fieldName) {
    // Walks the bytes directly: the answer is shared by calculation threads and the walk keeps no state.
    net::FieldWalker entries(meta.answer().SearchRange());
    net::KexoField entry;
    while (entries.Next(entry)) {
        if (entry.type != '+' || net::RecordType(entry.bytes()) != "DMEF") continue;
        // The first occurrence of each field counts, as a look-up by id would find it.
        std::optional<bool> byName, bySecondName;
        std::optional<std::int32_t> id;
        net::FieldWalker fields(net::RecordFields(entry.bytes()));
        net::KexoField f;
        while (fields.Next(f)) {
            if (f.id == kFieldName && !byName) byName = NameMatches(f, fieldName);
            else if (f.id == kFieldSecondName && !bySecondName) bySecondName = NameMatches(f, fieldName);
            else if (f.id == kFieldId && !id) id = net::FieldToInt32(f);
        }
        if (byName.value_or(false) || bySecondName.value_or(false)) return id.value_or(0);
    }
    return 0;
}

}  // namespace buckets
