// What the server answers over HTTP: record posts, the pinboard query in its XML text form, local-processing table
// fetches and the echo file; the other files come from SiteFiles.
#pragma once

#include "refserver/exchanges.h"
#include "refserver/http_message.h"
#include "refserver/pinboards.h"
#include "refserver/server_options.h"
#include "refserver/site_files.h"

namespace refserver {

class HttpRoutes {
public:
    HttpRoutes(const ServerOptions& options, Exchanges& exchanges, Pinboards& pinboards, Database& db)
        : options_(options), exchanges_(exchanges), pinboards_(pinboards), db_(db), files_(options, db) {}

    HttpResponse Route(const HttpRequest& request);

    // True when no users are configured, or the request's Basic authorisation names a known user and password.
    bool Authorised(const HttpRequest& request) const;

private:
    HttpResponse PinboardQuery(const HttpRequest& request);
    HttpResponse TableFetch(const HttpRequest& request);
    HttpResponse RecordPost(const HttpRequest& request);

    const ServerOptions& options_;
    Exchanges& exchanges_;
    Pinboards& pinboards_;
    Database& db_;
    SiteFiles files_;
};

}  // namespace refserver
