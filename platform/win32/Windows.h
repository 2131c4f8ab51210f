#pragma once
// Everything of the Windows subset in one include, for code written against <windows.h>.

#include "win32/Clock.h"
#include "win32/Constants.h"
#include "win32/Controls.h"
#include "win32/Handle.h"
#include "win32/MessageBox.h"
#include "win32/Monitor.h"
#include "win32/Process.h"
#include "win32/ShellFolders.h"
#include "win32/Sync.h"
#include "win32/Thread.h"
#include "win32/Types.h"
#include "win32/UserInput.h"
#include "win32/Window.h"
