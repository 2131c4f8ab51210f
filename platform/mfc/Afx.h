#pragma once
// Everything of the headless MFC layer in one include, for code written against <afxwin.h>.

#include "mfc/AfxControls.h"
#include "mfc/CString.h"
#include "mfc/Dialog.h"
#include "mfc/FrameWnd.h"
#include "mfc/MessageMap.h"
#include "mfc/PropertySheet.h"
#include "mfc/WinApp.h"
#include "mfc/Wnd.h"
#include "win32/Windows.h"
