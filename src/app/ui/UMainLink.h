#pragma once
// Where the link and the main window meet: replies, OnConnect and OnDisconnect go up to the
// window; CONNECT, DISCONNECT, the port name and the reader's baud rate and address setup go
// down to the link. The program and the window tests wire them with the same call.
class TCommLink;
class TFormMain;

// Sets the connection hooks of `form` (OpenComm, CloseComm, GetComPort, SetComPort,
// SetupBaudrate, SetupDeviceAddr, DecodeReply: the identity replies and the restart prompt)
// and the window hooks of `link` (OnReceive, OnConnect, OnDisconnect). Both must outlive the
// wiring, or be parted first with DetachLink.
void AttachLink(TFormMain &form, TCommLink &link);
// Stops the link calling up into the window (before the window goes away).
void DetachLink(TCommLink &link);
