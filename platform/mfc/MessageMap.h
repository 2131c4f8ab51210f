/*
 * Turns the ON_ lines of a class into a static table and links it to the table of its base. The
 * virtual GetMessageMap gives the map of an object's real class, where a search starts;
 * pfnGetBaseMap leads on from there. The thunk in the matching entry unpacks wParam and lParam,
 * calls the member and supplies the message result. Run-time class information forms a second
 * chain of the same shape, and CCmdTarget declares the root of both.
 */
#pragma once
// Message maps: a table per class, searched from the most derived class to CWnd, first match
// wins; nothing matched goes to DefWindowProc. Entries hold a small thunk that casts the
// window to the class of the map and calls the handler with MFC's cracked arguments.
//
//   class MainFrame : public CFrameWnd {
//       afx_msg LRESULT OnBringToFront(WPARAM, LPARAM);
//       afx_msg void OnTimer(UINT_PTR id);
//       DECLARE_MESSAGE_MAP()
//   };
//   BEGIN_MESSAGE_MAP(MainFrame, CFrameWnd)
//       ON_MESSAGE(WM_BRING_TO_FRONT, &MainFrame::OnBringToFront)
//       ON_WM_TIMER()
//   END_MESSAGE_MAP()
//
// Member handlers are named with &Class::Member (ON_MESSAGE, ON_COMMAND, ON_BN_CLICKED, ...).
// ON_WM_xxx entries call the fixed handler names of CWnd (OnTimer, OnClose, ...).

#include "win32/Constants.h"
#include "win32/Types.h"

// Names are enough here, because the macro bodies are compiled only where a map is written. That
// source needs the full definition of CWnd.
class CWnd;
class CDC;
class CScrollBar;
struct DRAWITEMSTRUCT;

#define afx_msg

using AFX_THUNK = LRESULT (*)(CWnd*, WPARAM, LPARAM);

// A registered entry also has nMessage 0, so a search must look for the end of the table in pfn,
// not in nMessage.
struct AFX_MSGMAP_ENTRY {
    UINT nMessage;            // window message (WM_COMMAND for command entries)
    UINT nCode;               // notification code of a command entry
    UINT nID;                 // first control id of a command entry
    UINT nLastID;             // last control id of a command entry
    const UINT* pRegistered;  // ON_REGISTERED_MESSAGE: the variable holding the number
    AFX_THUNK pfn;            // null ends the table
};

// The base is held as a function because its map is a static local to that function, often in
// another source file.
struct AFX_MSGMAP {
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};

// Leaves the access at private, so members declared after it need their own specifier.
#define DECLARE_MESSAGE_MAP()                        \
protected:                                           \
    static const AFX_MSGMAP* GetThisMessageMap();    \
    virtual const AFX_MSGMAP* GetMessageMap() const; \
                                                     \
private:

// Opens a function and an array initialiser that END_MESSAGE_MAP closes, so only entries may stand
// between the two. The aliases ThisClass and TheBaseClass let the entry macros work without being
// told the class.
#define BEGIN_MESSAGE_MAP(theClass, baseClass)          \
    const AFX_MSGMAP* theClass::GetMessageMap() const { \
        return GetThisMessageMap();                     \
    }                                                   \
    const AFX_MSGMAP* theClass::GetThisMessageMap() {   \
        using ThisClass = theClass;                     \
        using TheBaseClass = baseClass;                 \
        static const AFX_MSGMAP_ENTRY _messageEntries[] = {
// Adds the entry with the null pfn, so even a map without handlers has a proper end. If the base
// declares no map of its own, the name resolves to the one it inherits.
#define END_MESSAGE_MAP()                                                                         \
    { 0, 0, 0, 0, nullptr, nullptr }                                                              \
    }                                                                                             \
    ;                                                                                             \
    static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]}; \
    return &messageMap;                                                                           \
    }

// The lambda captures nothing, which is what lets it convert to the plain function pointer
// AFX_THUNK. The static_cast is unchecked: it holds because a map is reached only through the
// object's own class chain. The body must return a value itself.
#define AFX_WND_THUNK(body)                                     \
    [](CWnd* wnd_, WPARAM wParam_, LPARAM lParam_) -> LRESULT { \
        (void)wParam_;                                          \
        (void)lParam_;                                          \
        auto* self_ = static_cast<ThisClass*>(wnd_);            \
        body                                                    \
    }

// LRESULT Handler(WPARAM, LPARAM)
#define ON_MESSAGE(message, memberFxn)                                     \
    {                                                                      \
        static_cast<UINT>(message), 0, 0, 0, nullptr,                      \
            AFX_WND_THUNK(return (self_->*(memberFxn))(wParam_, lParam_);) \
    }                                                                      \
    ,
// Stores the variable's address, not its value, so the number may be assigned after the table is
// built. The variable must live as long as the table, which means static storage.
#define ON_REGISTERED_MESSAGE(messageVariable, memberFxn)                  \
    {                                                                      \
        0, 0, 0, 0, &(messageVariable),                                    \
            AFX_WND_THUNK(return (self_->*(memberFxn))(wParam_, lParam_);) \
    }                                                                      \
    ,
// void Handler()
#define ON_CONTROL(code, id, memberFxn)                                                    \
    {                                                                                      \
        WM_COMMAND, static_cast<UINT>(code), static_cast<UINT>(id), static_cast<UINT>(id), \
            nullptr, AFX_WND_THUNK((self_->*(memberFxn))(); return 0;)                     \
    }                                                                                      \
    ,
// Same entry as ON_BN_CLICKED: Win32 menu commands carry code 0, which is also BN_CLICKED, so a
// menu item and a button with one id share a handler.
#define ON_COMMAND(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
#define ON_EN_CHANGE(id, memberFxn) ON_CONTROL(EN_CHANGE, id, memberFxn)
#define ON_CBN_SELCHANGE(id, memberFxn) ON_CONTROL(CBN_SELCHANGE, id, memberFxn)
// In Win32 this code has the same value as CBN_SELCHANGE, so only the control id tells a list box
// from a combo box.
#define ON_LBN_SELCHANGE(id, memberFxn) ON_CONTROL(LBN_SELCHANGE, id, memberFxn)
// void Handler(UINT id)
#define ON_CONTROL_RANGE(code, id, lastId, memberFxn)                                            \
    {                                                                                            \
        WM_COMMAND, static_cast<UINT>(code), static_cast<UINT>(id), static_cast<UINT>(lastId),   \
            nullptr, AFX_WND_THUNK((self_->*(memberFxn))(static_cast<UINT>(wParam_)); return 0;) \
    }                                                                                            \
    ,
// Both ends count: 100 and 102 cover 100, 101 and 102. The handler tells them apart by its
// argument, taken from wParam_.
#define ON_COMMAND_RANGE(id, lastId, memberFxn) ON_CONTROL_RANGE(BN_CLICKED, id, lastId, memberFxn)

// The comma after the entry is included, so map lines need none. A comma in `body` must sit inside
// parentheses, or the preprocessor takes it for another argument.
#define AFX_ON_WM(message, body) {message, 0, 0, 0, nullptr, AFX_WND_THUNK(body)},
// The handler's result is the answer to the message; in Win32, -1 makes the creation fail.
#define ON_WM_CREATE() \
    AFX_ON_WM(WM_CREATE, return self_->OnCreate(reinterpret_cast<LPCREATESTRUCT>(lParam_));)
#define ON_WM_DESTROY() AFX_ON_WM(WM_DESTROY, self_->OnDestroy(); return 0;)
// A matched message does not go on to DefWindowProc, which would destroy the window. OnClose has
// to do that itself, as CFrameWnd::OnClose does.
#define ON_WM_CLOSE() AFX_ON_WM(WM_CLOSE, self_->OnClose(); return 0;)
#define ON_WM_TIMER() AFX_ON_WM(WM_TIMER, self_->OnTimer(static_cast<UINT_PTR>(wParam_)); return 0;)
#define ON_WM_PAINT() AFX_ON_WM(WM_PAINT, self_->OnPaint(); return 0;)
#define ON_WM_EXITSIZEMOVE() AFX_ON_WM(WM_EXITSIZEMOVE, self_->OnExitSizeMove(); return 0;)
// The width is in the low word and the height in the high word: 0x02580320 is 800 by 600.
#define ON_WM_SIZE()                                                                         \
    AFX_ON_WM(WM_SIZE,                                                                       \
              self_->OnSize(static_cast<UINT>(wParam_), static_cast<short>(LOWORD(lParam_)), \
                            static_cast<short>(HIWORD(lParam_)));                            \
              return 0;)
// The casts to short keep the sign. A window at x = -10 sends 0xFFF6, which would otherwise read
// as 65526.
#define ON_WM_MOVE()                                                       \
    AFX_ON_WM(WM_MOVE, self_->OnMove(static_cast<short>(LOWORD(lParam_)),  \
                                     static_cast<short>(HIWORD(lParam_))); \
              return 0;)
// wParam_ holds two values: the activation state in the low word and the minimized flag in the
// high word.
#define ON_WM_ACTIVATE()                                                                        \
    AFX_ON_WM(WM_ACTIVATE, self_->OnActivate(LOWORD(wParam_),                                   \
                                             CWnd::FromHandle(reinterpret_cast<HWND>(lParam_)), \
                                             HIWORD(wParam_));                                  \
              return 0;)
// The argument is the other window, the one losing the focus; in ON_WM_KILLFOCUS it is the one
// gaining it.
#define ON_WM_SETFOCUS()                                                                         \
    AFX_ON_WM(WM_SETFOCUS, self_->OnSetFocus(CWnd::FromHandle(reinterpret_cast<HWND>(wParam_))); \
              return 0;)
#define ON_WM_KILLFOCUS()                                                                          \
    AFX_ON_WM(WM_KILLFOCUS, self_->OnKillFocus(CWnd::FromHandle(reinterpret_cast<HWND>(wParam_))); \
              return 0;)
#define ON_WM_ENABLE() AFX_ON_WM(WM_ENABLE, self_->OnEnable(static_cast<BOOL>(wParam_)); return 0;)
#define ON_WM_SHOWWINDOW()                                                                 \
    AFX_ON_WM(WM_SHOWWINDOW,                                                               \
              self_->OnShowWindow(static_cast<BOOL>(wParam_), static_cast<UINT>(lParam_)); \
              return 0;)
// Fetching the DC clears the window's recorded background, so each erase starts from an empty
// record even if the handler fills nothing.
#define ON_WM_ERASEBKGND()   \
    AFX_ON_WM(WM_ERASEBKGND, \
              return self_->OnEraseBkgnd(CWnd::AfxBackgroundDC(self_->GetSafeHwnd()));)
// The text may be null in Win32, so a handler must test it before reading.
#define ON_WM_SETTINGCHANGE()                                                                   \
    AFX_ON_WM(WM_SETTINGCHANGE, self_->OnSettingChange(static_cast<UINT>(wParam_),              \
                                                       reinterpret_cast<const char*>(lParam_)); \
              return 0;)
// The handler answers by writing into the sender's structure; the 0 carries no information.
#define ON_WM_GETMINMAXINFO()                                                                   \
    AFX_ON_WM(WM_GETMINMAXINFO, self_->OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(lParam_)); \
              return 0;)
// The data belongs to the sender and is valid only during the call, so a handler must copy what it
// keeps.
#define ON_WM_COPYDATA()                                                                  \
    AFX_ON_WM(WM_COPYDATA,                                                                \
              return self_->OnCopyData(CWnd::FromHandle(reinterpret_cast<HWND>(wParam_)), \
                                       reinterpret_cast<COPYDATASTRUCT*>(lParam_));)
// The handler changes the drag rectangle in place, and TRUE reports the message as handled.
#define ON_WM_SIZING()                                                                        \
    AFX_ON_WM(WM_SIZING,                                                                      \
              self_->OnSizing(static_cast<UINT>(wParam_), reinterpret_cast<LPRECT>(lParam_)); \
              return TRUE;)
#define ON_WM_DEVICECHANGE()                                                            \
    AFX_ON_WM(WM_DEVICECHANGE, return self_->OnDeviceChange(static_cast<UINT>(wParam_), \
                                                            static_cast<DWORD_PTR>(lParam_));)
// The position has only 16 bits: 70000 would arrive as 4464. In Win32 lParam_ is null for a
// window's own scroll bar, as opposed to a scroll bar control.
#define ON_WM_HSCROLL()                                                                    \
    AFX_ON_WM(WM_HSCROLL, self_->OnHScroll(LOWORD(wParam_), HIWORD(wParam_),               \
                                           reinterpret_cast<CScrollBar*>(CWnd::FromHandle( \
                                               reinterpret_cast<HWND>(lParam_))));         \
              return 0;)
#define ON_WM_VSCROLL()                                                                    \
    AFX_ON_WM(WM_VSCROLL, self_->OnVScroll(LOWORD(wParam_), HIWORD(wParam_),               \
                                           reinterpret_cast<CScrollBar*>(CWnd::FromHandle( \
                                               reinterpret_cast<HWND>(lParam_))));         \
              return 0;)
#define ON_WM_DRAWITEM()                                                                  \
    AFX_ON_WM(WM_DRAWITEM, self_->OnDrawItem(static_cast<int>(wParam_),                   \
                                             reinterpret_cast<DRAWITEMSTRUCT*>(lParam_)); \
              return TRUE;)
// wParam_ carries the handler's last argument, not a device context as in Win32's own colour
// messages; the DC comes from AfxTempDC. The returned handle travels as the message result, so the
// sender must cast it back.
#define ON_WM_CTLCOLOR()                                                                \
    AFX_ON_WM(WM_CTLCOLOR,                                                              \
              return reinterpret_cast<LRESULT>(self_->OnCtlColor(                       \
                  CWnd::AfxTempDC(), CWnd::FromHandle(reinterpret_cast<HWND>(lParam_)), \
                  static_cast<UINT>(wParam_)));)
#define ON_WM_NCDESTROY() AFX_ON_WM(WM_NCDESTROY, self_->OnNcDestroy(); return 0;)

// Run-time class information: DECLARE_DYNAMIC in the class, IMPLEMENT_DYNAMIC(Class, Base) in its
// source; obj->IsKindOf(RUNTIME_CLASS(Class)) walks the chain of bases.
struct CRuntimeClass {
    const char* m_lpszClassName;
    // Null ends the chain.
    const CRuntimeClass* m_pBaseClass;
    // The walk starts at the class itself, so a class counts as derived from itself. Classes are
    // compared by address, not by name. For a CFrameWnd, asking for CWnd succeeds at the second
    // step, while CView is not met and gives false.
    bool IsDerivedFrom(const CRuntimeClass* base) const {
        for (const CRuntimeClass* c = this; c; c = c->m_pBaseClass)
            if (c == base) return true;
        return false;
    }
};

// The name is pasted into a member name, so it must be written without a namespace.
#define RUNTIME_CLASS(theClass) (&theClass::class##theClass)
// Needs a base that already has GetRuntimeClass, because of `override`. It also leaves the access
// at private.
#define DECLARE_DYNAMIC(theClass)                          \
public:                                                    \
    static const CRuntimeClass class##theClass;            \
    const CRuntimeClass* GetRuntimeClass() const override; \
                                                           \
private:
// Takes only the address of the base's record, so the order in which source files are initialised
// does not matter. The base must have its own DECLARE_DYNAMIC, or this does not compile.
#define IMPLEMENT_DYNAMIC(theClass, baseClass)                                             \
    const CRuntimeClass theClass::class##theClass = {#theClass, RUNTIME_CLASS(baseClass)}; \
    const CRuntimeClass* theClass::GetRuntimeClass() const {                               \
        return RUNTIME_CLASS(theClass);                                                    \
    }

// The root of every class with a message map (windows and the application object).
class CCmdTarget {
public:
    // Must be virtual: CFrameWnd and CView run `delete this` for classes derived from them.
    virtual ~CCmdTarget() = default;
    static const CRuntimeClass classCCmdTarget;
    // A class without DECLARE_DYNAMIC reports its nearest ancestor that has it.
    virtual const CRuntimeClass* GetRuntimeClass() const { return &classCCmdTarget; }
    bool IsKindOf(const CRuntimeClass* cls) const { return GetRuntimeClass()->IsDerivedFrom(cls); }

protected:
    // Protected access is enough, since END_MESSAGE_MAP takes the address inside a member of the
    // derived class.
    static const AFX_MSGMAP* GetThisMessageMap();
    virtual const AFX_MSGMAP* GetMessageMap() const;
};
