#pragma once
// The browser body of QXH_toggleHandset: the handset tab's button, pressed from the page.

class PageFunction;

void ToggleHandsetBody(PageFunction& call);
