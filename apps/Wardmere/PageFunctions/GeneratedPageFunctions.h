#pragma once
// The classes of the table's Gen rows: each is named exactly as its page function and keeps
// PageFunction's table-driven bodies.

#include "apps/Wardmere/Core/PageFunctionTable.h"
#include "apps/Wardmere/PageFunctions/PageFunction.h"

#define WM_PAGE_FUNCTION_CLASS_Gen(name) \
    class name : public PageFunction {};
#define WM_PAGE_FUNCTION_CLASS_Own(name)
#define WM_PAGE_FUNCTION_CLASS(name, family, mode, arguments, answer, initial, decl) \
    WM_PAGE_FUNCTION_CLASS_##decl(name)

WM_PAGE_FUNCTION_TABLE(WM_PAGE_FUNCTION_CLASS)

#undef WM_PAGE_FUNCTION_CLASS
#undef WM_PAGE_FUNCTION_CLASS_Own
#undef WM_PAGE_FUNCTION_CLASS_Gen
