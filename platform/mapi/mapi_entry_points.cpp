// The ten Simple MAPI entry points of libmissiva-mapi.so, with C linkage. The six the program calls
// forward to the provider; the four it never calls (address book dialog, saving, deleting, resolving
// names) answer MAPI_E_NOT_SUPPORTED. Nothing but these ten symbols leaves the library.
#pragma GCC visibility push(default)
#include "simple_mapi.h"
#pragma GCC visibility pop

#include "provider.h"

namespace provider = missiva::mapi::provider;

extern "C" {

ULONG MAPILogon(ULONG_PTR, char* lpszProfileName, char*, FLAGS flFlags, ULONG, LPLHANDLE lplhSession) {
    // The password argument is not used: passwords come from the profile's command or the keyring.
    return provider::logon(lpszProfileName, flFlags, lplhSession);
}

ULONG MAPILogoff(LHANDLE lhSession, ULONG_PTR, FLAGS, ULONG) {
    return provider::logoff(lhSession);
}

ULONG MAPISendMail(LHANDLE lhSession, ULONG_PTR, lpMapiMessage lpMessage, FLAGS flFlags, ULONG) {
    return provider::sendMail(lhSession, lpMessage, flFlags);
}

ULONG MAPIFindNext(LHANDLE lhSession, ULONG_PTR, char* lpszMessageType, char* lpszSeedMessageID,
                   FLAGS flFlags, ULONG, char* lpszMessageID) {
    return provider::findNext(lhSession, lpszMessageType, lpszSeedMessageID, flFlags, lpszMessageID);
}

ULONG MAPIReadMail(LHANDLE lhSession, ULONG_PTR, char* lpszMessageID, FLAGS flFlags, ULONG,
                   lpMapiMessage* lppMessage) {
    return provider::readMail(lhSession, lpszMessageID, flFlags, lppMessage);
}

ULONG MAPIFreeBuffer(void* pv) {
    return provider::freeBuffer(pv);
}

ULONG MAPISaveMail(LHANDLE, ULONG_PTR, lpMapiMessage, FLAGS, ULONG, char*) {
    return MAPI_E_NOT_SUPPORTED;
}

ULONG MAPIDeleteMail(LHANDLE, ULONG_PTR, char*, FLAGS, ULONG) {
    return MAPI_E_NOT_SUPPORTED;
}

ULONG MAPIAddress(LHANDLE, ULONG_PTR, char*, ULONG, char*, ULONG, lpMapiRecipDesc, FLAGS, ULONG,
                  ULONG* lpnNewRecips, lpMapiRecipDesc* lppNewRecips) {
    if (lpnNewRecips) *lpnNewRecips = 0;
    if (lppNewRecips) *lppNewRecips = nullptr;
    return MAPI_E_NOT_SUPPORTED;
}

ULONG MAPIResolveName(LHANDLE, ULONG_PTR, char*, FLAGS, ULONG, lpMapiRecipDesc* lppRecip) {
    if (lppRecip) *lppRecip = nullptr;
    return MAPI_E_NOT_SUPPORTED;
}

}  // extern "C"
