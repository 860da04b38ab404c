// Settings of the transport that the add-in reads with its other settings.
#pragma once

namespace net {

// Receive time-out (seconds) of native requests made for worksheet functions, so that a server that
// never answers cannot hold an Excel calculation thread. Settings value "RequestTimeout" (decimal
// seconds, 1 or more); 30 when absent or invalid.
inline constexpr int kDefaultWorksheetReceiveTimeout = 30;
int WorksheetReceiveTimeoutSeconds();
void SetWorksheetReceiveTimeoutSeconds(int seconds);

// Reads "RequestTimeout" from the machine-wide key, then the user's (the user's wins).
void LoadTransportSettings();

}  // namespace net
