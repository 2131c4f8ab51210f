#pragma once
// QXHWnd lives beside the frame base (one header for both window bases).
#include "Dovarin/QXHFrameWnd.h"
