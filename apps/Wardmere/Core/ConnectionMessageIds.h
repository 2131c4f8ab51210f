#pragma once
// Window messages of a connection's life: the main frame's (from its one table) and those of
// the contact-list window.

#include "apps/Wardmere/Core/MainFrameMessages.h"

// Messages of the contact-list window.
constexpr UINT WM_CONTACT_CONNECT_FAILURE =
    0xA00;                                  // wParam: token of an OutboundConnectionResult copy
constexpr UINT WM_CONTACT_CHANGED = 0xA01;  // wParam: token of a SipContact copy
constexpr UINT WM_CONTACT_LIST = 0xA02;     // wParam: token of a SipContactList
constexpr UINT WM_CONTACT_REGISTRATION = 0xA03;  // wParam: 1 registered, 0 not
constexpr UINT WM_CONTACT_MAKE_OBSERVERS = 0xA04;
