/*
 * Holds the program's fixed texts as constant character arrays in one namespace, grouped by the
 * window that shows them. Each is an inline constexpr array, so every translation unit that
 * includes the header shares one definition and no code runs to build them. Some are whole
 * messages. Some are pieces meant to be joined to numbers or other texts, with their leading or
 * trailing blanks marking the seam. Others carry %1, %2 placeholders that whoever shows them fills
 * in.
 */
#pragma once
// Every fixed text the program shows, in one table. The blanks, runs of
// blanks and spellings are the device software's own and are kept exactly.

namespace zu::text {

// Main window
inline constexpr char ComPortInUse[] = "COM Port In Use !!!";
// the second line of it: who holds the line and how to free it
inline constexpr char PortHeldByProtocol[] =
    "The communication protocol window holds the line: let its scan or change end, or press "
    "CANCEL there.";
// Names the Monitor's own controls, Cancel and EXIT > OK, which are the captions Cancel, MenuExit
// and MenuOk below. Renaming those captions leaves this hint pointing at words the window no
// longer shows.
inline constexpr char PortHeldByMonitor[] =
    "The Monitor window holds the line: press Cancel beside each connected controller, or close "
    "the Monitor (EXIT > OK).";
// The button named here has the caption of Stop in the recorder group below.
inline constexpr char PortHeldByRecorder[] =
    "The recorder holds the line: press Stop in the recorder window.";
// Used when the holder is none of the three windows above.
inline constexpr char PortHeldByAnother[] = "Another window holds the line: close it first.";

// Modbus reply checks shared by monitor and recorder
inline constexpr char IllegalFunction[] = "illegal function !!!";
// Each of the eleven texts from IllegalFunction through RcvFormatError is exactly 20 characters
// long, because blanks before "!!!" pad the shorter phrases. For example, "illegal address" is 15
// characters, and 2 blanks plus "!!!" make 20, so the marks stand in the same column. Keep that
// width when editing one.
inline constexpr char IllegalAddress[] = "illegal address  !!!";
inline constexpr char IllegalData[] = "illegal data     !!!";
inline constexpr char IllegalCommand[] = "illegal command  !!!";
inline constexpr char IllegalFrame[] = "illegal frame    !!!";
inline constexpr char TooFewData[] = "too few data     !!!";
inline constexpr char TooManyData[] = "too many data    !!!";
inline constexpr char IllegalAscii[] = "illegal ASCII    !!!";
inline constexpr char UnknowError[] = "Unknow Error     !!!";
inline constexpr char UnknowCommand[] = "Unknow Command   !!!";
// This text and the two after it are longer and are not padded to that width.
inline constexpr char ChecksumError[] = "Received checksum error !!!";
inline constexpr char RcvFormatError[] = "Rcv format error !!!";
inline constexpr char WriteCompareFail[] = "Writing data compare fail !!!";
// Unlike its neighbours, it has no "!!!".
inline constexpr char TimeoutError[] = "Received data time out error";

// Monitor and parameter editor
inline constexpr char AddressNotCorrect[] = "Address not correct";
// The prefix ends with ": " so that whatever follows is appended directly. The read prefix below
// also begins with a blank.
inline constexpr char WriteErrorPrefix[] = "Write error : ";
inline constexpr char ReadErrorPrefix[] = " Read error : ";
// Begins with a blank, so it reads as the continuation of the number or name placed before it.
inline constexpr char UploadIntoBuffer[] = " parameters successful upload into buffer";
// Ends with a blank for the version that follows.
inline constexpr char FwVersion[] = "F/W Version ";
inline constexpr char NotAvailable[] = "N/A";
inline constexpr char Out1[] = "Out1";
inline constexpr char Out2[] = "Out2";
inline constexpr char HeatCool[] = "Heat/Cool";
inline constexpr char ComWrite[] = "Com.Write";
// Ends with a blank for the slot number; NoticeDeviceDropped spells the same word itself.
inline constexpr char DevicePrefix[] = "DEVICE ";
inline constexpr char Cancel[] = "Cancel";
// Begins with a blank so it can be appended to a caption.
inline constexpr char ActiveSuffix[] = " (ACTIVE)";
inline constexpr char Connect[] = "Connect";
inline constexpr char Waiting[] = "Waiting...";
inline constexpr char NoConnect[] = "No connect";
inline constexpr char InputError[] = "Input error";
inline constexpr char OverRange[] = "Over range";
inline constexpr char MemoryFail[] = "Memory fail";
inline constexpr char IllegalFunctionOnWrongModel[] = "illegal function on wrong modle";
inline constexpr char RestoreDefaultConfirm[] = "Will restore default setting, continue anyway ?";
inline constexpr char ClearFactoryConfirm[] = "Will clear factory setting, continue anyway ?";
inline constexpr char NoError[] = "No Error";
inline constexpr char EnableComWriteFirst[] = "Please enable COM write function first";
// Two parts split by a bar: a description with the lower-case pattern, then the upper-case
// pattern.
inline constexpr char ParameterFilter[] = "Parameters backup files (*.par)|*.PAR";
// Ends with ": " for the file name that follows.
inline constexpr char OverWriteFile[] = "Over write file : ";
// This text and the next begin with a blank, continuing whatever precedes them.
inline constexpr char SaveParametersDone[] = " save parameters to file done";
inline constexpr char ParametersLoaded[] = " parameters successful load";
inline constexpr char FailToSaveFile[] = "Fail to save file";
inline constexpr char CaptionUploadDone[] = "Upload Done";
inline constexpr char CaptionDone[] = "Done";
inline constexpr char CaptionFileError[] = "File Error";
inline constexpr char CaptionBufferError[] = "Buffer Error";
inline constexpr char CaptionModelNameConfirm[] = "Model Name Confirm";
inline constexpr char FileCannotOpen[] =
    "Can't perform one of the following file operations: Open, Seek, Read";
// Differs from FileCannotOpen only in the words after the colon.
inline constexpr char FileCannotRead[] =
    "Can't perform one of the following file operations: Read to Buffer";
inline constexpr char FileLengthOrContentError[] = "File data length or content error !";
inline constexpr char AllDevicesConfirm[] =
    "All device connected to the communication will be set, do you really want to process ?";
inline constexpr char DifferentModelConfirm[] =
    "It is different model between buffer and download device, do you really want to process ?";

// Monitor status line: what became of a parameter change (%1.. are filled in)
inline constexpr char NoticeWriting[] = "Writing %1 = %2";
// Takes a third argument after the two that NoticeWriting takes.
inline constexpr char NoticeReplaces[] = "Writing %1 = %2 (replaces the unsent change of %3)";
inline constexpr char NoticeCommand[] = "Sending %1";
inline constexpr char NoticeWriteDisabled[] =
    "%1 not sent: communication write is disabled on the device";
inline constexpr char NoticeUnlockOnly[] =
    "%1 not sent: communication write is disabled on the device (only the unlock was sent)";
inline constexpr char NoticeWriteNotRead[] =
    "%1 not sent: the device's communication write setting is not read yet";
inline constexpr char NoticeSecurityLevel[] =
    "%1 not sent: the device's security level does not allow it";
// The same words as the end of NoticeUnlockOnly, with a leading blank so they can be appended to
// another notice.
inline constexpr char NoticeUnlockSent[] = " (only the unlock was sent)";
// The value given as %2 is shown between quotes.
inline constexpr char NoticeNotANumber[] = "%1 not sent: \"%2\" is not a number";
inline constexpr char NoticeOutOfRange[] = "%1 not sent: %2 does not fit in a register";
inline constexpr char NoticeNoSuchParameter[] = "%1 not sent: this device has no such parameter";
inline constexpr char NoticeNoItem[] = "%1 not sent: no item chosen";
inline constexpr char NoticeNoDevice[] = "Not sent: no device identified";
inline constexpr char NoticeTransferRunning[] =
    "%1 not sent: a transfer is running, try again after it";
inline constexpr char NoticeSecurityBusy[] = "%1 not sent: a security change is in progress";
inline constexpr char NoticeDisplayDecimals[] =
    "Decimals shown: %1 (a display setting, nothing sent)";
// The same sentence as NoticeNotEchoed further down, without the %1 name.
inline constexpr char NoticeEchoMismatch[] =
    "Not written: the device did not echo the write (it refused or changed the value)";
// Why the monitor dropped a device (%1 slot number, %2 address, %3 the reason)
inline constexpr char NoticeDeviceDropped[] = "DEVICE %1 (address %2) disconnected: %3";
// The count 4 is written into each of these reasons as words, not passed as a placeholder, so a
// different count means editing every one of them.
inline constexpr char DroppedNoReply[] = "no reply to 4 requests in a row";
inline constexpr char DroppedIncomplete[] = "4 incomplete replies in a row";
inline constexpr char DroppedGarbled[] = "4 garbled replies in a row";
inline constexpr char DroppedChecksum[] = "4 replies in a row with a wrong checksum";
inline constexpr char DroppedUnknownFunction[] =
    "4 replies in a row with an unexpected function code";
inline constexpr char DroppedLate[] = "4 late replies in a row";
inline constexpr char DroppedMixedFaults[] = "no usable reply to 4 requests in a row";
// A lost line being waited for (%1 why it was lost), and its return.
inline constexpr char LineWaiting[] = "%1 (trying again until it answers)";
// Pairs with LineWaiting above, whose %1 is a whole sentence: the result is that sentence followed
// by the bracket.
inline constexpr char LineBack[] = "The line is back: polling goes on";
// A line that answered before goes silent where the line itself may be at
// fault (a connection to a device server): %1 the device
inline constexpr char LineSilent[] =
    "Nothing answers through %1 any more: the connection seems to have stalled";
// what became of a change once the device answered (%1: "SV = 30.0" or a command)
inline constexpr char NoticeWritten[] = "%1 written, reading the parameters back";
// The second stage after NoticeWritten, again with %1 the change.
inline constexpr char NoticeReadBack[] = "%1 written and read back";
inline constexpr char NoticeNotEchoed[] =
    "%1 not written: the device did not echo the write (it refused or changed the value)";
// Two placeholders: %1 is the change, %2 the device's reason.
inline constexpr char NoticeRefused[] = "%1 refused by the device: %2 (sent again)";
inline constexpr char NoticeGivenUp[] = "%1 not written: the device refused it (%2)";
inline constexpr char NoticeCancelled[] =
    "%1 not sent: the selected controller changed or was lost";
inline constexpr char NoticeUnconfirmed[] =
    "%1 sent as the line was lost, not confirmed: not sent again, the parameters are read back "
    "once the line is back";
// The Plain variants carry no change name: this one and NoticeWrittenPlain take nothing, and
// NoticeRefusedPlain takes only the reason.
inline constexpr char NoticeUnconfirmedPlain[] =
    "A write was sent as the line was lost: not sent again, the parameters are read back";
inline constexpr char NoticeWrittenPlain[] = "Written";
inline constexpr char NoticeRefusedPlain[] = "Write refused by the device: %1";
inline constexpr char NoticeCancelledPlain[] = "A queued write was not sent";
// what became of a family-C key or lock command
inline constexpr char NoticeKeyRefused[] =
    "The controller refused the key: its security is unchanged";
inline constexpr char NoticeLockRefused[] =
    "The controller refused the lock command: its security is unchanged";
// States the same rule as PasswordPrompt and PasswordDigits below, which write the ranges as 0~9
// and A~F.
inline constexpr char NoticeKeyNotSentShort[] = "Key not sent: a key has 4 digits (0-9, A-F)";
inline constexpr char NoticeKeyNotSentSelection[] =
    "Key not sent: the selected controller changed or was lost";

// Recorder
inline constexpr char Start[] = "START";
// Lower case here, while Start above is all capitals.
inline constexpr char Stop[] = "Stop";
inline constexpr char StartGettingData[] = "Start to getting data";
inline constexpr char EndOfAcquire[] = "End of acquire data";
inline constexpr char RecordFilter[] = "Record files (*.rec)|*.REC";
// This text and InputUnstable begin with a blank to follow a preceding value.
inline constexpr char ReceivedDataNotMatch[] = " Received data does not match";
// A lost line being waited for while recording (%1 why it was lost), and its return.
inline constexpr char RecLineWaiting[] = "%1 (recording goes on, Err until the line answers)";
// Pairs with RecLineWaiting above, whose %1 is likewise a whole sentence.
inline constexpr char RecLineBack[] = "The line is back: recording goes on";
inline constexpr char InputUnstable[] = " Input unstable or Device fail";

// Communication-protocol window
inline constexpr char NoComPortExist[] = "No COM Port Exist";
inline constexpr char PressSetToChange[] = "Press SET to change protocol";
inline constexpr char DataCanNotSave[] = "Data can not save !!! Disc full or protected.";
inline constexpr char PressStartToDetect[] = "Pressed Start to begin detect";
inline constexpr char AddressHeader[] = " Address";
inline constexpr char ProtocolHeader[] = " Communicate Protocol";
inline constexpr char CancelUpper[] = "CANCEL";
// Pieces joined around numbers: "Estimate time left : " + "3" + " min," + "20" + " sec" reads
// "Estimate time left : 3 min,20 sec".
inline constexpr char EstimateTimeLeft[] = "Estimate time left : ";
inline constexpr char MinSuffix[] = " min,";
inline constexpr char SecSuffix[] = " sec";
// This text and SearchAbort end with a blank, and ItemsSuffix begins with one: "Search
// Completed,Found " + "7" + " items".
inline constexpr char SearchCompleted[] = "Search Completed,Found ";
inline constexpr char SearchAbort[] = "Search abort,Found ";
inline constexpr char ItemsSuffix[] = " items";
inline constexpr char DataErrorFailToChange[] = "Data error,Fail to changed";
inline constexpr char TimeoutFailToChange[] = "Timeout error,Fail to changed";
// This text and SetProtocolSuccess report a protocol change, the way the two Fail to changed texts
// above report it failing.
inline constexpr char DeviceProtocolChanging[] = "Device Protocol Changing";
inline constexpr char SetProtocolSuccess[] = "SET Protocol Success";
// beside the COM buttons when no USB or ACM adapter is there (%1: the COM number)
inline constexpr char SimulatedLineHint[] =
    "COM%1 is the simulated line: three demo controllers at addresses 1, 2 and 3";

// User-message window
inline constexpr char AutoSyncSuccess[] = "COMMUNICATION AUTO SYNCHRONIZE SUCCESS";
// Part of the user-message window's capitals texts, with ChangingProtocol and PleaseWait below.
inline constexpr char ConnectExtendDevice[] =
    "CONNECT EXTEND DEVICE AND RE-POWER ON TO ENABLE AUTO SYNC.";
inline constexpr char ChangingProtocol[] = "CHANGING THE PROTOCOL...";
inline constexpr char PleaseWait[] = "PLEASE WAIT FOR A WHILE.";

// Ramp/soak editor
inline constexpr char StepMax[] = "Step Max.";
// Each prefix ends with a blank for the number that follows.
inline constexpr char PatternPrefix[] = "Pattern ";
inline constexpr char SetValuePrefix[] = "Set Value ";
inline constexpr char ExecuteTimePrefix[] = "Execute Time ";
inline constexpr char LoopCount[] = "Loop Count";
inline constexpr char LinkPattern[] = "Link Pattern";
inline constexpr char ReadingNow[] = "Reading Now";
inline constexpr char WritingNow[] = "Writing Now";
// The extension contains a "$" in both its lower-case and its upper-case form.
inline constexpr char RampSoakFilter[] = "Ramp soak table files (*.r$s)|*.R$S";
inline constexpr char ProgEnd[] = "Prog End";
inline constexpr char StepCount[] = "Step Count";
inline constexpr char Hour[] = "Hour";
inline constexpr char RampSoakCaption[] = "Ramp Soak programer";
inline constexpr char StartPattern[] = "Start Pattern";
inline constexpr char EditPage[] = "Edit Page";
inline constexpr char Minute[] = "Minute";
inline constexpr char ReadSetting[] = "Read Setting";
inline constexpr char WriteButton[] = "Write";
inline constexpr char ReadFile[] = "Read File";
inline constexpr char SaveTo[] = "Save to ...";
inline constexpr char EditButton[] = "Edit";
inline constexpr char Back[] = "Back";
inline constexpr char Enter[] = "Enter";
// Title used for data errors in the ramp/soak editor.
inline constexpr char CaptionDataError[] = "Data Error";
// why a program transfer did not start, or stopped (%1.. are filled in)
inline constexpr char RampSoakNoDevice[] =
    "No controller is selected in the Monitor: connect the controller there first.";
// Names the Family A case as one where no program exists.
inline constexpr char RampSoakNoProgram[] =
    "The selected controller holds no ramp/soak program (it is of family A, or not identified "
    "yet).";
// This text and the next echo NoticeTransferRunning and NoticeSecurityBusy, without a placeholder.
inline constexpr char RampSoakBusy[] = "A transfer is running in the Monitor: try again after it.";
inline constexpr char RampSoakSecurityBusy[] =
    "A security change is in progress in the Monitor: try again after it.";
inline constexpr char RampSoakNoMonitor[] = "The Monitor is not running.";
inline constexpr char RampSoakReadStopped[] =
    "Read Setting stopped before its end: the controller was deselected or dropped, refused the "
    "reads, or the Monitor was closed. The program shown is unchanged.";
// %1 is the count of registers written; the total 153 is fixed in the words.
inline constexpr char RampSoakWriteStopped[] =
    "Write stopped before its end: the controller was deselected or dropped, or the Monitor was "
    "closed. Only the first %1 of the 153 registers were written: the controller holds part of "
    "the old program.";
// Three placeholders: %1 the register that failed, %2 the number of tries, %3 the count written
// before it, out of the fixed 153.
inline constexpr char RampSoakWriteRefused[] =
    "Write stopped at register %1: the controller did not take it after %2 tries (it refused "
    "the value or changed it). Only the first %3 of the 153 registers were written.";
// %1 is a byte count out of the fixed 256.
inline constexpr char RampSoakBytesMissing[] =
    "%1 of the 256 bytes of the ramp/soak memory never came; their steps read 0.";
// %1 is the number of values that were brought into range.
inline constexpr char RampSoakHeaderCorrected[] =
    "The controller's memory held %1 start pattern, step count or link values out of range; "
    "they are shown brought into range.";

// Monitor window: captions of its menus and controls, and the codes of its
// password box
inline constexpr char MonitorCaption[] = "Monitor";
inline constexpr char MenuFile[] = "FILE";
inline constexpr char MenuOpen[] = "OPEN";
inline constexpr char MenuSave[] = "SAVE";
inline constexpr char MenuSaveAs[] = "SAVE AS";
inline constexpr char MenuCompare[] = "COMPARE WITH DEVICE...";
inline constexpr char MenuDevice[] = "DEVICE";
inline constexpr char MenuParameters[] = "PARAMETERS";
inline constexpr char MenuUpload[] = "UPLOAD";
// This caption and the next are the two write targets; BroadcastHint below goes with writing to
// all.
inline constexpr char MenuWriteSelected[] = "WRITE TO SELECTED DEVICE";
inline constexpr char MenuWriteAll[] = "WRITE TO ALL CONNECTED DEVICE";
inline constexpr char BroadcastHint[] = "Broadcast function";
inline constexpr char MenuRampSoak[] = "RAMP SOAK PROGRAM";
inline constexpr char MenuView[] = "VIEW";
inline constexpr char MenuSetting[] = "SETTING";
inline constexpr char MenuPvRecord[] = "PV RECORD";
inline constexpr char MenuExit[] = "EXIT";
inline constexpr char MenuOk[] = "OK";
inline constexpr char AddressCaption[] = "Address";
// This caption and SvCaption begin with a blank.
inline constexpr char PvCaption[] = " PV";
inline constexpr char SvCaption[] = " SV";
inline constexpr char UnitC[] = "C";
inline constexpr char Alarm1[] = "Alarm 1";
inline constexpr char Alarm2[] = "Alarm 2";
inline constexpr char Alarm3[] = "Alarm 3";
inline constexpr char Event1[] = "Event 1";
inline constexpr char Event2[] = "Event 2";
// CtDesign and CtReset differ only by the blank before "A", so they are distinct texts and cannot
// be merged.
inline constexpr char CtDesign[] = "CT = 0 A";
inline constexpr char CtReset[] = "CT = 0A";
// Not the same text as NoError in the Monitor and parameter editor group.
inline constexpr char NoErrorStart[] = "NO Error !!!";
inline constexpr char ClearCounts[] = "Clr";
inline constexpr char PasswordCaption[] = "Password";
inline constexpr char HiddenModeCode[] = "XQT";
inline constexpr char ProbeIn[] = "probe in";
inline constexpr char ProbeOut[] = "probe out";

// Password dialog
inline constexpr char PasswordDialogCaption[] = "Password Dialog";
// Ends with a blank; PasswordDigits below holds the allowed characters.
inline constexpr char PasswordPrompt[] = "Enter 4 digits of password ";
inline constexpr char PasswordDigits[] = "with 0~9, A~F";

} // namespace zu::text
