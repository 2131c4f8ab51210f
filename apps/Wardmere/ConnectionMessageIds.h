#pragma once
// Window messages of a connection's life: those the main frame receives (its message table)
// and those of the contact-list window.

#include "win32/Types.h"

constexpr UINT WM_CONNECT_TO_OFFICIAL_NAME = 0x800;
constexpr UINT WM_CONNECT_TO_SERIAL_NUMBER = 0x801;
constexpr UINT WM_CONNECTION_DONE = 0x802;
constexpr UINT WM_SESSION_DONE = 0x80B;
constexpr UINT WM_DIGEST_CREDENTIALS_SWITCHED = 0x816;
constexpr UINT WM_LOGIN_FLOW = 0x8105;
constexpr UINT WM_DEFERRED_PAGE_ACTION = 0x8106;

constexpr WPARAM LOGIN_FLOW_CONNECT_FAILED = 6;

// WM_DEFERRED_PAGE_ACTION codes.
constexpr WPARAM DEFERRED_FARROWBY_STARTUP = 9;
constexpr WPARAM DEFERRED_CONNECT_TO_ENDPOINT = 10;
constexpr WPARAM DEFERRED_PLURISENCE_ALREADY_REQUESTED = 12;

// Messages of the contact-list window.
constexpr UINT WM_CONTACT_CONNECT_FAILURE = 0xA00;  // wParam: token of an OutboundConnectionResult copy
constexpr UINT WM_CONTACT_CHANGED = 0xA01;          // wParam: token of a SipContact copy
constexpr UINT WM_CONTACT_LIST = 0xA02;             // wParam: token of a SipContactList
constexpr UINT WM_CONTACT_REGISTRATION = 0xA03;     // wParam: 1 registered, 0 not
constexpr UINT WM_CONTACT_MAKE_OBSERVERS = 0xA04;
