/*
 * Ties C++ objects to window handles and turns window messages into handler calls. CreateEx leaves
 * the object in a thread-local slot, and the first message to reach AfxWndProc attaches it; a
 * window whose class has a procedure of its own is subclassed once created. After that AfxWndProc
 * finds the object in a handle map guarded by a mutex. The map owns the wrappers made by
 * FromHandle but not the attached objects. Most remaining methods pass m_hWnd to the win32
 * function of the same name.
 */
#include "mfc/Wnd.h"

#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>

#include "Anvelle/Logger.h"
#include "mfc/Dialog.h"
#include "mfc/WinApp.h"
#include "mfc/WndClass.h"

const char* const AFX_WND_CLASS = "AfxWnd";

// Registers a name at most once per process; the set remembers names already seen, and the lock
// lets threads create windows at the same time.
void RegisterAfxWindowClass(const char* className) {
    static std::mutex mutex;
    static std::set<std::string> registered;
    std::lock_guard<std::mutex> lock(mutex);
    if (!registered.insert(className).second) return;
    WNDCLASSA wc;
    wc.lpfnWndProc = CWnd::AfxWndProc;
    wc.lpszClassName = className;
    RegisterClassA(&wc);
}

namespace {

// The mutex guards both maps and is not recursive, so code holding it must not call
// FromHandlePermanent, Attach or Detach.
struct HandleMap {
    std::mutex mutex;
    std::unordered_map<HWND, CWnd*> permanent;
    std::unordered_map<HWND, std::unique_ptr<CWnd>> wrappers;
};
HandleMap& Map() {
    // Never deleted, so a CWnd destroyed during static teardown can still detach itself.
    static auto* map = new HandleMap;
    return *map;
}

thread_local CWnd* t_creating = nullptr;  // the object whose window CreateWindowExA is making
thread_local MSG t_current;               // the message being handled, for Default()

// Searches the class's own entries first and then each base map, so a derived handler wins over a
// base one. Within a map the first match counts. Commands match on the notification code and an
// inclusive id range: an entry for ids 10 to 20 takes 10, 15 and 20.
const AFX_MSGMAP_ENTRY* FindEntry(const AFX_MSGMAP* map, UINT message, UINT code, UINT id) {
    for (; map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e && e->pfn; ++e) {
            if (message == WM_COMMAND) {
                if (e->nMessage == WM_COMMAND && e->nCode == code && id >= e->nID &&
                    id <= e->nLastID)
                    return e;
            } else if (e->pRegistered ? (*e->pRegistered != 0 && *e->pRegistered == message)
                                      : (e->nMessage == message && message != WM_COMMAND)) {
                return e;
            }
        }
    }
    return nullptr;
}

}  // namespace

const CRuntimeClass CCmdTarget::classCCmdTarget = {"CCmdTarget", nullptr};
const CRuntimeClass CWnd::classCWnd = {"CWnd", &CCmdTarget::classCCmdTarget};

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
    // The entry with a null handler ends the list for FindEntry, and the null base function in the
    // map ends the walk up the classes.
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr, nullptr}};
    static const AFX_MSGMAP map = {nullptr, &entries[0]};
    return &map;
}
const AFX_MSGMAP* CCmdTarget::GetMessageMap() const {
    return GetThisMessageMap();
}

const AFX_MSGMAP* CWnd::GetThisMessageMap() {
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr, nullptr}};
    static const AFX_MSGMAP map = {&CCmdTarget::GetThisMessageMap, &entries[0]};
    return &map;
}
const AFX_MSGMAP* CWnd::GetMessageMap() const {
    return GetThisMessageMap();
}

CWnd::CWnd() = default;

// Destroying the window normally brings WM_NCDESTROY to AfxWndProc, which clears m_hWnd. Derived
// parts of the object are already gone by then, so virtual calls made during this reach CWnd's own
// versions. Wrappers skip all of it, since their windows belong to others.
CWnd::~CWnd() {
    if (m_hWnd && !m_isWrapper) {
        if (IsWindow(m_hWnd) && !::DestroyWindow(m_hWnd))
            QX_LOG("Window %p outlives its object (destroyed on another thread).",
                   static_cast<void*>(m_hWnd));
        // Still set if the window was already dead or could not be destroyed; the map must not
        // keep a pointer to this object.
        if (m_hWnd) Detach();
    }
}

CWnd* CWnd::FromHandlePermanent(HWND hwnd) {
    if (!hwnd) return nullptr;
    std::lock_guard lock(Map().mutex);
    auto it = Map().permanent.find(hwnd);
    return it == Map().permanent.end() ? nullptr : it->second;
}

CWnd* CWnd::FromHandle(HWND hwnd) {
    if (!hwnd) return nullptr;
    // Looked up before the lock below is taken, because FromHandlePermanent locks the same mutex.
    if (CWnd* wnd = FromHandlePermanent(hwnd)) return wnd;
    std::lock_guard lock(Map().mutex);
    auto& wrappers = Map().wrappers;
    auto it = wrappers.find(hwnd);
    if (it != wrappers.end()) return it->second.get();
    // Wrappers of dead windows are dropped here, each time a new one is needed. Their destructors
    // leave the map alone, so erasing under the lock cannot deadlock.
    for (auto w = wrappers.begin(); w != wrappers.end();)
        w = IsWindow(w->first) ? std::next(w) : wrappers.erase(w);
    auto wrapper = std::make_unique<CWnd>();
    wrapper->m_hWnd = hwnd;
    wrapper->m_isWrapper = true;
    return (wrappers[hwnd] = std::move(wrapper)).get();
}

// One object per thread, shared by all callers on it.
CDC* CWnd::AfxTempDC() {
    thread_local CDC dc;
    return &dc;
}

// Fails if this object already has a window. A wrapper for the handle is deleted, so pointers from
// an earlier FromHandle for it become invalid.
BOOL CWnd::Attach(HWND hwnd) {
    if (!hwnd || m_hWnd) return FALSE;
    std::lock_guard lock(Map().mutex);
    Map().permanent[hwnd] = this;
    Map().wrappers.erase(hwnd);
    m_hWnd = hwnd;
    return TRUE;
}

HWND CWnd::Detach() {
    HWND hwnd = m_hWnd;
    if (hwnd) {
        std::lock_guard lock(Map().mutex);
        auto it = Map().permanent.find(hwnd);
        // The entry is removed only if it names this object; another one may have attached to the
        // same handle since.
        if (it != Map().permanent.end() && it->second == this) Map().permanent.erase(it);
    }
    m_hWnd = nullptr;
    return hwnd;
}

// Attaches before swapping the procedure, so the first message routed here already finds its
// object.
BOOL CWnd::SubclassWindow(HWND hwnd) {
    if (!IsWindow(hwnd) || !Attach(hwnd)) return FALSE;
    auto previous = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
    // If AfxWndProc was already the procedure, storing it would make DefWindowProc call back into
    // AfxWndProc without end.
    m_pfnSuper = previous == &AfxWndProc ? nullptr : previous;
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
    return parent ? SubclassWindow(::GetDlgItem(parent->m_hWnd, static_cast<int>(id))) : FALSE;
}

// The old procedure goes back first, because Detach clears the handle needed for that.
HWND CWnd::UnsubclassWindow() {
    if (m_pfnSuper) SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
    m_pfnSuper = nullptr;
    return Detach();
}

BOOL CWnd::PreCreateWindow(CREATESTRUCT&) {
    return TRUE;
}

BOOL CWnd::Create(LPCTSTR className, LPCTSTR windowName, DWORD style, const RECT& rect,
                  CWnd* parent, UINT id, void*) {
    return CreateEx(0, className, windowName, style | WS_CHILD, rect, parent, id);
}

// Turns corners into a size: left 10 and right 110 give a width of 100. The id travels in the menu
// argument, which for a child window is its control id.
BOOL CWnd::CreateEx(DWORD exStyle, LPCTSTR className, LPCTSTR windowName, DWORD style,
                    const RECT& rect, CWnd* parent, UINT id, LPVOID param) {
    return CreateEx(exStyle, className, windowName, style, rect.left, rect.top,
                    rect.right - rect.left, rect.bottom - rect.top,
                    parent ? parent->m_hWnd : nullptr,
                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), param);
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCTSTR className, LPCTSTR windowName, DWORD style, int x, int y,
                    int width, int height, HWND parent, HMENU idOrMenu, LPVOID param) {
    if (m_hWnd) {
        QX_LOG("The object already has a window.");
        return FALSE;
    }
    RegisterAfxWindowClass(AFX_WND_CLASS);
    CREATESTRUCT cs;
    cs.dwExStyle = exStyle;
    cs.lpszClass = className;
    cs.lpszName = windowName;
    cs.style = static_cast<LONG>(style);
    cs.x = x;
    cs.y = y;
    cs.cx = width;
    cs.cy = height;
    cs.hwndParent = parent;
    cs.hMenu = idOrMenu;
    cs.lpCreateParams = param;
    // The last chance for a derived class to change class, style or position, or to refuse;
    // nothing has been created yet.
    if (!PreCreateWindow(cs)) return FALSE;
    // Saved and put back, so a creation nested inside another does not lose the outer object's
    // place.
    CWnd* outer = t_creating;
    t_creating = this;
    HWND hwnd = CreateWindowExA(cs.dwExStyle, cs.lpszClass ? cs.lpszClass : AFX_WND_CLASS,
                                cs.lpszName, static_cast<DWORD>(cs.style), cs.x, cs.y, cs.cx, cs.cy,
                                cs.hwndParent, cs.hMenu, nullptr, cs.lpCreateParams);
    const bool unseen = t_creating == this;  // a class of its own: its procedure never saw us
    t_creating = outer;
    if (!hwnd) return FALSE;
    // Messages sent during creation went to the class's own procedure, so this object's handlers
    // see only those that come after.
    if (unseen) SubclassWindow(hwnd);
    return TRUE;
}

BOOL CWnd::DestroyWindow() {
    return m_hWnd ? ::DestroyWindow(m_hWnd) : FALSE;
}

LRESULT CWnd::AfxWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    CWnd* wnd = FromHandlePermanent(hwnd);
    // The slot is emptied as soon as it is used, so windows made by this object's own creation
    // handlers are not taken for it.
    if (!wnd && t_creating) {
        wnd = t_creating;
        t_creating = nullptr;
        wnd->Attach(hwnd);
    }
    if (!wnd) return DefWindowProcA(hwnd, message, wParam, lParam);
    // Handlers can send messages that come back through here. Restoring the outer message lets its
    // handler still call Default correctly afterwards.
    const MSG saved = t_current;
    t_current = MSG{hwnd, message, wParam, lParam, 0, {}};
    const LRESULT result = wnd->WindowProc(message, wParam, lParam);
    t_current = saved;
    // The handle is compared because a handler may already have detached the window.
    if (message == WM_NCDESTROY && wnd->m_hWnd == hwnd) {
        CWinApp* app = AfxGetApp();
        // Read while the object surely exists: PostNcDestroy below may delete it, so wnd must not
        // be used after that call.
        const bool wasMain = app && app->m_pMainWnd == wnd;
        wnd->m_pfnSuper = nullptr;
        wnd->Detach();
        if (wasMain) {
            app->m_pMainWnd = nullptr;
            PostQuitMessage(0);
        }
        wnd->PostNcDestroy();
    }
    return result;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (!OnWndMsg(message, wParam, lParam, &result))
        result = DefWindowProc(message, wParam, lParam);
    return result;
}

// A command counts as handled, with result 0, only if OnCommand found a handler; otherwise it goes
// on to the default procedure like any unmapped message.
BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (message == WM_COMMAND) {
        if (!OnCommand(wParam, lParam)) return FALSE;
        *result = 0;
        return TRUE;
    }
    const AFX_MSGMAP_ENTRY* entry = FindEntry(GetMessageMap(), message, 0, 0);
    if (!entry) return FALSE;
    *result = entry->pfn(this, wParam, lParam);
    return TRUE;
}

bool CWnd::HasMessageMapEntry(UINT message) const {
    return FindEntry(GetMessageMap(), message, 0, 0) != nullptr;
}

// The low word is the control id and the high word the notification code: 0x00010005 is id 5 with
// code 1.
BOOL CWnd::OnCommand(WPARAM wParam, LPARAM) {
    return OnCmdMsg(LOWORD(wParam), HIWORD(wParam), nullptr, nullptr);
}

BOOL CWnd::OnCmdMsg(UINT id, int code, void*, void*) {
    const AFX_MSGMAP_ENTRY* entry =
        FindEntry(GetMessageMap(), WM_COMMAND, static_cast<UINT>(code), id);
    if (!entry) return FALSE;
    // The handler gets the id as its wParam, which lets one handler serve a range of ids.
    entry->pfn(this, id, 0);
    return TRUE;
}

// A subclassed window falls back to its original procedure, which keeps a control's built-in
// behaviour for messages not handled here.
LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    return m_pfnSuper ? CallWindowProcA(m_pfnSuper, m_hWnd, message, wParam, lParam)
                      : DefWindowProcA(m_hWnd, message, wParam, lParam);
}

// Uses the parameters as they arrived, so changes a handler makes to its own argument copies have
// no effect.
LRESULT CWnd::Default() {
    return DefWindowProc(t_current.message, t_current.wParam, t_current.lParam);
}

// The exception leaves DoDataExchange at the first field that fails, so later fields are not
// exchanged. Exceptions of other types pass through to the caller.
BOOL CWnd::UpdateData(BOOL saveAndValidate) {
    CDataExchange dx(this, saveAndValidate);
    try {
        DoDataExchange(&dx);
    } catch (const AfxDataExchangeFailure&) {
        return FALSE;
    }
    return TRUE;
}

void CWnd::SetWindowText(LPCTSTR text) {
    ::SetWindowTextA(m_hWnd, text);
}

void CWnd::GetWindowText(CString& text) const {
    const int length = ::GetWindowTextLengthA(m_hWnd);
    // One extra byte holds the terminator, which the resize then cuts off: "Cancel" needs 7 bytes
    // and ends as 6.
    std::string buffer(static_cast<size_t>(length) + 1, '\0');
    ::GetWindowTextA(m_hWnd, buffer.data(), length + 1);
    buffer.resize(static_cast<size_t>(length));
    text = CString(buffer);
}

int CWnd::GetWindowText(LPTSTR buffer, int size) const {
    return ::GetWindowTextA(m_hWnd, buffer, size);
}
int CWnd::GetWindowTextLength() const {
    return ::GetWindowTextLengthA(m_hWnd);
}
BOOL CWnd::ShowWindow(int command) {
    return ::ShowWindow(m_hWnd, command);
}
BOOL CWnd::IsWindowVisible() const {
    return ::IsWindowVisible(m_hWnd);
}
BOOL CWnd::EnableWindow(BOOL enable) {
    return ::EnableWindow(m_hWnd, enable);
}
BOOL CWnd::IsWindowEnabled() const {
    return ::IsWindowEnabled(m_hWnd);
}
BOOL CWnd::IsIconic() const {
    return ::IsIconic(m_hWnd);
}
BOOL CWnd::IsZoomed() const {
    return ::IsZoomed(m_hWnd);
}
void CWnd::MoveWindow(int x, int y, int width, int height, BOOL repaint) {
    ::MoveWindow(m_hWnd, x, y, width, height, repaint);
}
void CWnd::MoveWindow(LPCRECT r, BOOL repaint) {
    ::MoveWindow(m_hWnd, r->left, r->top, r->right - r->left, r->bottom - r->top, repaint);
}

BOOL CWnd::SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags) {
    // &CWnd::wndTopMost and friends are not modelled; pass HWND_* through SetWindowPos directly.
    return ::SetWindowPos(m_hWnd, insertAfter ? insertAfter->m_hWnd : nullptr, x, y, cx, cy, flags);
}

void CWnd::GetWindowRect(LPRECT rect) const {
    ::GetWindowRect(m_hWnd, rect);
}
void CWnd::GetClientRect(LPRECT rect) const {
    ::GetClientRect(m_hWnd, rect);
}

// Centres on the given window or else on the parent, and does nothing if there is neither. With an
// outer left of 100, a width of 400 and an own width of 200, the new left is 100 + (400 - 200) / 2
// = 200. A window larger than the outer one sticks out evenly on both sides.
void CWnd::CenterWindow(CWnd* alternateOwner) {
    HWND around = alternateOwner ? alternateOwner->m_hWnd : ::GetParent(m_hWnd);
    RECT outer, self;
    if (!around || !::GetWindowRect(around, &outer) || !::GetWindowRect(m_hWnd, &self)) return;
    const int w = self.right - self.left, h = self.bottom - self.top;
    ::SetWindowPos(m_hWnd, nullptr, outer.left + (outer.right - outer.left - w) / 2,
                   outer.top + (outer.bottom - outer.top - h) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

DWORD CWnd::GetStyle() const {
    return static_cast<DWORD>(GetWindowLongPtrA(m_hWnd, GWL_STYLE));
}
DWORD CWnd::GetExStyle() const {
    return static_cast<DWORD>(GetWindowLongPtrA(m_hWnd, GWL_EXSTYLE));
}

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT) {
    const DWORD before = GetStyle();
    // Bits are removed before others are added, so a bit in both masks ends up set: 5 with remove
    // 1 and add 3 gives 7.
    const DWORD after = (before & ~remove) | add;
    if (after == before) return FALSE;
    SetWindowLongPtrA(m_hWnd, GWL_STYLE, static_cast<LONG_PTR>(after));
    return TRUE;
}

BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT) {
    const DWORD before = GetExStyle();
    const DWORD after = (before & ~remove) | add;
    if (after == before) return FALSE;
    SetWindowLongPtrA(m_hWnd, GWL_EXSTYLE, static_cast<LONG_PTR>(after));
    return TRUE;
}

CWnd* CWnd::GetParent() const {
    return FromHandle(::GetParent(m_hWnd));
}
// For a control without an attached object this returns a wrapper owned by the handle map; callers
// must not delete it.
CWnd* CWnd::GetDlgItem(int id) const {
    return FromHandle(::GetDlgItem(m_hWnd, id));
}
int CWnd::GetDlgCtrlID() const {
    return ::GetDlgCtrlID(m_hWnd);
}
void CWnd::SetDlgItemText(int id, LPCTSTR text) {
    ::SetWindowTextA(::GetDlgItem(m_hWnd, id), text);
}

// A missing control gives an empty string and 0, the same as a control without text.
int CWnd::GetDlgItemText(int id, CString& text) const {
    CWnd* item = GetDlgItem(id);
    if (!item) {
        text.Empty();
        return 0;
    }
    item->GetWindowText(text);
    return text.GetLength();
}

void CWnd::CheckDlgButton(int id, UINT check) {
    SendDlgItemMessage(id, BM_SETCHECK, check, 0);
}
UINT CWnd::IsDlgButtonChecked(int id) const {
    return static_cast<UINT>(::SendMessageA(::GetDlgItem(m_hWnd, id), BM_GETCHECK, 0, 0));
}
LRESULT CWnd::SendDlgItemMessage(int id, UINT message, WPARAM wParam, LPARAM lParam) {
    return ::SendMessageA(::GetDlgItem(m_hWnd, id), message, wParam, lParam);
}
// Returns the window that had the focus before, or null if none had it.
CWnd* CWnd::SetFocus() {
    return FromHandle(::SetFocus(m_hWnd));
}
BOOL CWnd::SetForegroundWindow() {
    return ::SetForegroundWindow(m_hWnd);
}
void CWnd::BringWindowToTop() {
    ::BringWindowToTop(m_hWnd);
}
void CWnd::Invalidate(BOOL erase) {
    ::InvalidateRect(m_hWnd, nullptr, erase);
}
void CWnd::InvalidateRect(LPCRECT rect, BOOL erase) {
    ::InvalidateRect(m_hWnd, rect, erase);
}
void CWnd::UpdateWindow() {
    ::UpdateWindow(m_hWnd);
}
BOOL CWnd::RedrawWindow(LPCRECT rect, void* region, UINT flags) {
    return ::RedrawWindow(m_hWnd, rect, region, flags);
}
UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapseMs, TIMERPROC proc) {
    return ::SetTimer(m_hWnd, id, elapseMs, proc);
}
BOOL CWnd::KillTimer(UINT_PTR id) {
    return ::KillTimer(m_hWnd, id);
}
BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::PostMessageA(m_hWnd, message, wParam, lParam);
}
LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::SendMessageA(m_hWnd, message, wParam, lParam);
}

// This and the handlers below ignore their arguments, since Default takes the message from
// t_current. A derived handler can call its base version to get the default action, but only while
// that message is being handled.
int CWnd::OnCreate(LPCREATESTRUCT) {
    return static_cast<int>(Default());
}
void CWnd::OnDestroy() {
    Default();
}
void CWnd::OnNcDestroy() {
    Default();
}
void CWnd::OnClose() {
    Default();
}
void CWnd::OnTimer(UINT_PTR) {
    Default();
}
void CWnd::OnPaint() {
    Default();
}
void CWnd::OnSize(UINT, int, int) {
    Default();
}
void CWnd::OnMove(int, int) {
    Default();
}
void CWnd::OnActivate(UINT, CWnd*, BOOL) {
    Default();
}
void CWnd::OnSetFocus(CWnd*) {
    Default();
}
void CWnd::OnKillFocus(CWnd*) {
    Default();
}
void CWnd::OnEnable(BOOL) {
    Default();
}
void CWnd::OnShowWindow(BOOL, UINT) {
    Default();
}
BOOL CWnd::OnEraseBkgnd(CDC*) {
    return static_cast<BOOL>(Default());
}
void CWnd::OnSettingChange(UINT, LPCTSTR) {
    Default();
}
void CWnd::OnGetMinMaxInfo(MINMAXINFO*) {
    Default();
}
BOOL CWnd::OnCopyData(CWnd*, COPYDATASTRUCT*) {
    return static_cast<BOOL>(Default());
}
void CWnd::OnSizing(UINT, LPRECT) {
    Default();
}
BOOL CWnd::OnDeviceChange(UINT, DWORD_PTR) {
    return static_cast<BOOL>(Default());
}
void CWnd::OnExitSizeMove() {
    Default();
}
void CWnd::OnHScroll(UINT, UINT, CScrollBar*) {
    Default();
}
void CWnd::OnVScroll(UINT, UINT, CScrollBar*) {
    Default();
}
void CWnd::OnDrawItem(int, LPDRAWITEMSTRUCT) {
    Default();
}
// The default procedure returns the brush as a plain LRESULT, hence the cast.
HBRUSH CWnd::OnCtlColor(CDC*, CWnd*, UINT) {
    return reinterpret_cast<HBRUSH>(Default());
}
