#pragma once
// Module resources, kept as files: resource `name` of type `type` is the file
// <product root>/programs/resources/<type>/<name> (the module handle is not looked at). A
// missing file is a missing resource. Loaded bytes stay for the life of the process, as a
// module's resources do. Any thread.

#include "win32/Types.h"

struct ResourceInfo;
using HRSRC = ResourceInfo*;
using HGLOBAL = void*;

// Null when the resource does not exist (or the name or type holds a path separator).
HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type);
// The loaded resource; null for a null resource or a file that can no longer be read.
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
LPVOID LockResource(HGLOBAL loaded);
DWORD SizeofResource(HMODULE module, HRSRC resource);
