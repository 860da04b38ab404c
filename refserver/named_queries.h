// Named look-ups: a client names the kind of look-up and gives one value; the server runs its own fixed statement
// with that value bound as a parameter. It never runs query text that a client sends.
//   "QURY" field 1 the kind, field 2 the value  ->  "ARAY" of "QROW" records, column N of a row as field N.
// Kinds: "geo.iatacode" (an airport code: country, airport number, name) and "LoadBucketDetail" (a bucket name:
// its description). An unknown kind is answered "QERR".
#pragma once

#include <string>

#include "refserver/database.h"
#include "refserver/wire_record.h"

namespace refserver {

std::string AnswerNamedQuery(Database& db, const RecordReader& request);

}  // namespace refserver
