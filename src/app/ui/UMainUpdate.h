#pragma once
// Where the software update and the usage report meet the main window: the check at start and
// from the menu, the download and start of the installer, the usage report after every send
// and its switch in the options menu. The program and the window tests wire them with the same
// call.
class TFormMain;

// Fills the window's software update hooks and its usage report switch, lets the installer be
// opened with the desktop's handler, and hands the usage texts of every successful send to the
// usage report while it is switched on (UpdateSettings().ReportUsage).
void AttachUpdate(TFormMain &form);
