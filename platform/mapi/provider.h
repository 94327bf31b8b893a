// The provider behind the ten Simple MAPI entry points, as C++ functions: sessions on mail profiles,
// sending into the outbox, walking and reading the inbox, the buffers handed to callers. Every function
// returns a Simple MAPI result code and never throws; the shared library's entry points only forward.
#pragma once

#include "simple_mapi.h"

namespace missiva::mapi::provider {

// Opens a session on a profile of profilesPath() ("" or nullptr: the first one); with
// MAPI_FORCE_DOWNLOAD, exchanges mail with the servers first and fails if the exchange fails.
ULONG logon(const char* profileName, FLAGS flags, LHANDLE* session);
ULONG logoff(LHANDLE session);
// Builds the message and puts it in the outbox. A zero session logs on to the first profile for the
// call only. The sender is always the profile's, whatever lpOriginator says.
ULONG sendMail(LHANDLE session, const MapiMessage* message, FLAGS flags);
// Writes the id of the next inbox message after seed into messageId (at least 65 bytes).
ULONG findNext(LHANDLE session, const char* messageType, const char* seed, FLAGS flags, char* messageId);
// One allocation holding the message, its strings and arrays; give it back with freeBuffer.
ULONG readMail(LHANDLE session, const char* messageId, FLAGS flags, MapiMessage** message);
// MAPI_E_FAILURE for a pointer this provider did not hand out (or already took back): never freed.
ULONG freeBuffer(void* buffer);

}  // namespace missiva::mapi::provider
