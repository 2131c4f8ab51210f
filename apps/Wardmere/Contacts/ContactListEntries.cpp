// The contact list's look-ups by name, SIP URI and location, and the local endpoints the user
// adds, renames and removes.
#include "apps/Wardmere/Contacts/ContactListWindow.h"

#include "Anvelle/Logger.h"
#include "Anvelle/StringUtils.h"
#include "Gallwent/GallwentProxy.h"
#include "apps/Wardmere/Contacts/ContactListUtils.h"
#include "os/Text.h"

// ---- look-ups ----

const SipContact* ContactListWindow::FindInContactListByFriendlyName(
    const std::string& name) const {
    // Compares without regard to case and returns the first match. The pointer refers into
    // m_contacts and holds only until ReplaceContactList clears it; copy the contact to keep it
    // longer.
    for (const auto& [officialName, c] : m_contacts)
        if (os::EqualsNoCase(c.friendlyName, name)) return &c;
    return nullptr;
}

const SipContact* ContactListWindow::FindInContactListBySipUri(const std::string& uri) const {
    // The official name is the map's key, but find() would compare exactly, so the entries are
    // walked to ignore case.
    for (const auto& [officialName, c] : m_contacts)
        if (os::EqualsNoCase(officialName, uri)) return &c;
    return nullptr;
}

const SipContact* ContactListWindow::FindInContactListByLocationId(std::int64_t locationId) const {
    // Contacts that share a location id resolve to the first one met.
    for (const auto& [officialName, c] : m_contacts)
        if (c.locationId == locationId) return &c;
    return nullptr;
}

bool ContactListWindow::CreateSipUriFromLocationId(std::int64_t locationId, std::string& sipUri) {
    const SipContact* contact = FindInContactListByLocationId(locationId);
    if (!contact) {
        QX_LOG("FindInContactListByLocationId failed for Location ID %lld",
               static_cast<long long>(locationId));
        return false;
    }
    // ValidateSipUri works on the caller's string and may complete it. On a false return sipUri
    // can therefore already have been changed; only a true return makes it usable.
    sipUri = contact->officialName;
    if (!m_sip || !m_sip->ValidateSipUri(sipUri, true, true)) {
        QX_LOG("ValidateSipUri failed for Location ID %lld", static_cast<long long>(locationId));
        return false;
    }
    return true;
}

bool ContactListWindow::CreateSipUriFromSerialNumber(const std::string& serial,
                                                     std::string& sipUri) {
    // The serial number is turned into an address in place, and that address must then be in the
    // list. A well-formed serial of an unlisted robot gives false, which is what makes
    // RunPostAuthenticationCommand wait and retry.
    sipUri = serial;
    if (!m_sip || !m_sip->ValidateSipUri(sipUri, true, true)) {
        QX_LOG("ValidateSipUri Failed to create a SIP URI from Serial #: %s", serial.c_str());
        return false;
    }
    if (!FindInContactListBySipUri(sipUri)) {
        QX_LOG("FindInContactListBySipUri Failed to find Serial #: %s", serial.c_str());
        return false;
    }
    return true;
}

bool ContactListWindow::GetFriendlyNameFromLocationId(std::int64_t locationId, std::string& name) {
    // Unlike the serial number variant, this leaves name untouched when it returns false.
    const SipContact* contact = FindInContactListByLocationId(locationId);
    if (!contact) {
        QX_LOG("FindInContactListByLocationId failed for Location ID  %lld",
               static_cast<long long>(locationId));
        return false;
    }
    name = contact->friendlyName;
    return true;
}

bool ContactListWindow::GetFriendlyNameFromSerialNumber(const std::string& serial,
                                                        std::string& name) {
    // name doubles as the work buffer: first the serial, then the validated address for the
    // look-up, and the friendly name only at the end. After a false return it holds one of the
    // intermediate values.
    name = serial;
    if (!m_sip || !m_sip->ValidateSipUri(name, true, true)) {
        QX_LOG("ValidateSipUri Failed to create SIP URI from Serial #: %s", serial.c_str());
        return false;
    }
    const SipContact* contact = FindInContactListBySipUri(name);
    if (!contact) {
        QX_LOG("FindInContactListBySipUri Failed to find Serial #: %s", serial.c_str());
        return false;
    }
    name = contact->friendlyName;
    return true;
}

// ---- local endpoints ----

bool ContactListWindow::IsNameAlreadyInList(const std::string& friendlyName,
                                            const std::string& sipUri,
                                            const std::string& exceptSipUri) {
    return IsFriendlyNameOrSipUriAlreadyInSipContactList(friendlyName, sipUri, exceptSipUri);
}

bool ContactListWindow::IsFriendlyNameOrSipUriAlreadyInSipContactList(
    const std::string& friendlyName, const std::string& sipUri, const std::string& exceptSipUri) {
    for (const auto& [officialName, c] : m_contacts) {
        // The entry being renamed is still in the copy until the next list arrives.
        if (!exceptSipUri.empty() && os::EqualsNoCase(officialName, exceptSipUri)) continue;
        // Either a matching name or a matching address is a clash, without regard to case. A new
        // name with a known address is refused just like a known name with a new address.
        if (os::EqualsNoCase(c.friendlyName, friendlyName) ||
            os::EqualsNoCase(officialName, sipUri))
            return true;
    }
    return false;
}

std::string ContactListWindow::EntryCheck(const std::string& name, const std::string& oldName,
                                          const std::string& uri, const std::string& oldUri) {
    // Returns the text to show the user, or an empty string when the entry may be stored. The
    // tests run in order and the first that applies decides.
    if (name.empty()) return "Robot name cannot be empty";
    // An unchanged pair passes at once, before the name rules. The comparison is exact, so
    // changing "Ward a" to "Ward A" goes on to the duplicate test, where the old address keeps the
    // entry from clashing with itself.
    if (name == oldName && uri == oldUri) return "";
    ContactListCallbacks& callbacks = *this;
    if (callbacks.IsNameAlreadyInList(name, uri, oldUri))
        return "An entry by this name or SIP URI already exists.";
    // rfind with position 0 matches only at the start, and case counts: "MVH Demo 3" is refused,
    // "Our MVH Demo" is not.
    for (const char* prefix : {"QXH Demo", "QXH Staff Demo", "MVH Demo", "MVH Staff Demo"})
        if (name.rfind(prefix, 0) == 0)
            return "Using a name that begins with \"MVH Demo\" is not allowed. Please use a different name.";
    return "";
}

bool ContactListWindow::AddOrUpdateEndpoint(const std::string& friendlyName, std::string& sipUri,
                                            const std::string& oldFriendlyName,
                                            const std::string& oldSipUri, bool allowed,
                                            std::string& errorText) {
    errorText.clear();
    // Both the station's preference and the caller's permission are needed. This is tested before
    // anything is removed, so a refusal leaves the old entry in place.
    if (!AlwaysShowRobotAdd() || !allowed) {
        errorText = "Permissions error: cannot add or update endpoint.";
        return false;
    }
    bool oldPairTakenOut = false;
    // For a change, the old pair leaves both the SIP side and the local store before the new one
    // is checked. The flag records that it has to be put back if the check fails; for a new entry
    // oldSipUri is empty and there is nothing to restore.
    if (!oldSipUri.empty()) {
        ContactListUtils::RemoveContactFromSip(oldSipUri);
        m_localContacts.RemoveContact(oldSipUri, false);
        oldPairTakenOut = true;
    }
    std::string uri = StringUtils::ConvertCase(sipUri, false);
    std::string name = friendlyName;
    // A serial number typed into one field fills the other when that is empty: name "12345"
    // without an address gives both the value "12345", and likewise the other way round.
    if (uri.empty() && StringUtils::IsAllDigits(name))
        uri = name;
    else if (name.empty() && StringUtils::IsAllDigits(uri))
        name = uri;

    bool result = false;
    // Validation comes before EntryCheck because it may complete the address, and the duplicate
    // test has to compare the completed form with the list's official names.
    if (!m_sip || !m_sip->ValidateSipUri(uri, true, true)) {
        errorText = "SIP URI supplied was not valid.";
    } else {
        errorText = EntryCheck(name, oldFriendlyName, uri, oldSipUri);
        result = errorText.empty();
        // The caller gets the validated address back even when EntryCheck refused the entry.
        if (!uri.empty()) sipUri = uri;
    }
    if (result) {
        // SIP side and local store are always changed as a pair here; updating only one would make
        // them disagree about which contacts are local.
        ContactListUtils::AddContactToSip(name, uri, true);
        m_localContacts.AddOrUpdateContact(name, uri, true);
    } else if (oldPairTakenOut) {
        ContactListUtils::AddContactToSip(oldFriendlyName, oldSipUri, true);
        m_localContacts.AddOrUpdateContact(oldFriendlyName, oldSipUri, true);
    }
    return result;
}

void ContactListWindow::RemoveEndpoint(const std::string& sipUri) {
    // Without the preference the call does nothing and reports nothing. Otherwise the contact is
    // taken from both the SIP side and the local store.
    if (!AlwaysShowRobotAdd()) return;
    ContactListUtils::RemoveContactFromSip(sipUri);
    m_localContacts.RemoveContact(sipUri, true);
}
