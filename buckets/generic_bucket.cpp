#include "buckets/generic_bucket.h"

#include <memory>
#include <mutex>

#include "base/ascii.h"
#include "base/no_destructor.h"
#include "net/kexo_error_block.h"
#include "net/kexo_field.h"
#include "net/transport/client_execute.h"
#include "net/transport/server_list.h"
#include "net/transport/servers_def.h"
#include "net/transport/transport_settings.h"

namespace buckets {

using base::EqualNoCase;
namespace {

struct BucketList {
    std::mutex lock;  // held while scanning, creating and loading (the load's request included)
    std::vector<std::unique_ptr<GenericBucket>> entries;
};

BucketList& TheBucketList() {
    static base::NoDestructor<BucketList> list;
    return *list;
}

// The first field `id` among the fields; converted into out when given.
bool FindField(net::ByteRange fields, std::int32_t id, base::FieldValue& out) {
    net::FieldWalker walker(fields);
    net::KexoField f;
    const std::uint8_t* start = fields.data();
    while (walker.Next(f)) {
        const std::uint8_t* next = walker.position();
        if (f.id == static_cast<std::uint32_t>(id) && f.type != '-' && f.type != '*' && f.type != '+') {
            net::FieldWalker one(start, next);
            net::KexoField again;
            out.Clear();
            one.Next(again, &out);
            return true;
        }
        start = next;
    }
    return false;
}

}  // namespace

GenericBucket::GenericBucket(std::string name, const Meta& metadata) : name_(std::move(name)), metadata_(&metadata) {}

GenericBucket::~GenericBucket() = default;

int GenericBucket::GetCount() const { return static_cast<int>(rows_.size()); }

bool GenericBucket::GetValue(std::string_view fieldName, int row, base::FieldValue& out) const {
    if (row < 0 || row >= GetCount()) return false;
    const std::int32_t id = FieldIdFromMetadata(*metadata_, fieldName);
    if (id == 0) return false;
    return GetValueById(id, row, out);
}

bool GenericBucket::GetValueById(std::int32_t fieldId, int row, base::FieldValue& out) const {
    if (row < 0 || row >= GetCount()) return false;
    const auto [offset, length] = rows_[static_cast<std::size_t>(row)];
    const net::ByteRange record = answer_.Reply().subspan(offset, length);
    return FindField(net::RecordFields(record), fieldId, out);
}

bool GenericBucket::GetIntById(std::int32_t fieldId, int row, std::int64_t& out) const {
    base::FieldValue value;
    if (!GetValueById(fieldId, row, value)) return false;
    if (value.IsInt32()) {
        out = value.AsInt32();
        return true;
    }
    if (value.IsInt64()) {
        out = value.AsInt64();
        return true;
    }
    return false;
}

void GenericBucket::Load() {
    rows_.clear();
    answer_.Reset();
    net::ServersDef* server = net::ServerList::Instance().Default();
    net::KexoLibHost* host = server ? server->GetConnection() : nullptr;
    if (host == nullptr) return;  // no server: the bucket stays empty
    answer_.AttachHost(host);
    answer_.SetReceiveTimeout(net::WorksheetReceiveTimeoutSeconds());
    answer_.BeginRecord("BUCK");
    answer_.AddString(3, name_);
    net::KexoLibErrorBlock error;
    net::ExecuteClient(answer_, error);
    answer_.AttachHost(nullptr);

    // Every nested record at the top level of the answer is one row, whatever its type.
    const net::ByteRange reply = answer_.Reply();
    net::FieldWalker walker(net::RecordFields(net::FirstRecord(reply)));
    net::KexoField f;
    while (walker.Next(f)) {
        if (f.type != '+') continue;
        rows_.emplace_back(static_cast<std::size_t>(f.data - reply.data()), f.length);
    }
}

GenericBucket& GetBucket(const Meta& metadata, std::string_view bucketName) {
    BucketList& list = TheBucketList();
    std::lock_guard<std::mutex> g(list.lock);
    for (const auto& bucket : list.entries) {
        if (EqualNoCase(bucket->name(), bucketName)) {
            bucket->AddUse();
            return *bucket;
        }
    }
    auto bucket = std::make_unique<GenericBucket>(std::string(bucketName), metadata);
    bucket->Load();
    list.entries.push_back(std::move(bucket));
    return *list.entries.back();
}

}  // namespace buckets
