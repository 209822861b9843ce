#pragma once
// The look of the program: the visual style, its colours and the font size every window,
// page, console and dialog shares.
class QApplication;

// The point size of the text of the tool's windows.
constexpr int WindowPointSize = 12;

// A calm light look that is the same on every desktop, with text at WindowPointSize for
// every window (message boxes and dialogs included, which do not take the main window's
// font).
void ApplyLightStyle(QApplication &app);
