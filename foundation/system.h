// System services: the operating-system specific work of the library.
//
// Files and flag files, the hosted-server look-up with its cache, the task
// list, the hot-key table, the node file, the node-message scrambler entry,
// the registry read, host names and local addresses, and the hooks that have
// nothing to do on this platform.
//
// Paths under "/etc/tollgar/", "/home/tollgar/" and "/tmp/" are moved under
// the installation root (platform::rooted); Windows separators become "/".
//
// Threads: the one thread of a process that runs its node or server work (the
// banner thread in tgsign, the thread of tgserver-engine, the main thread of a
// tgserver command). The hot-key table, the registered monitor-post and
// scrambler entries, the node-file folder and the command line are plain
// globals without a lock.
#pragma once

// ---------------------------------------------------------------------------
// Files

// Size of path joined with name (name may be empty or null; double quotes
// dropped, at most 200 characters), or -1 when the file does not exist.
long SystemFileSize(const char* path, const char* name);
long SystemFileSizeEquals(const char* path, const char* name, long size);
long SystemFileModifyTime(const char* path);
// length -1: the text's length. append 0 replaces the file, 1 appends. The
// bytes written; minus the error number (logged "Error %d accessing %s")
// when the file cannot be opened or the system refuses a write, even after
// a part went. A plain file is replaced whole: the text goes into a new file
// beside it (a dot name, its mode and owner) that is renamed over it, so a
// refused write leaves the old text; a named pipe, a device, a link or a
// file of several names is written in place, as is a file whose folder takes
// no new file.
int SystemWriteFile(const void* data, int length, const char* path, int append);
int SystemReadFile(char* buffer, int size, const char* path);
char* SystemTerminateBuffer(char* buffer, int size, int count);
int SystemWaitFileStable(const char* path, int seconds);
void SystemStripLineEnd(char* text);
void SystemCutLineEnd(char* text);
void SystemReturnsToBlanks(char* text);
int SystemLineChecksum(const char* text, char* output, int size);
int SystemReadLine(int descriptor, char* buffer, int n);
int SystemRemoveTag(char* text, const char* pattern);

// ---------------------------------------------------------------------------
// Switches read from flag files and configuration keys

int SystemPagerOnly();
int SystemAsteriskPresent();
int SystemPiperPresent();
int SystemUseAwsTranslate();
int SystemUseAzureTranslate();
int SystemUseGoogleTranslate();
int SystemUseCepstralBinary();
int SystemCompanyStartup();
int SystemUseLanguage();
long SystemShowPowerDeviceId();
long SystemUseNewUi();
int SystemUseSipml5();
const char* SystemUseOkta();
const char* SystemUseAuth0();
const char* SystemUseAzure();
const char* SystemUsePortalGuard();
// 1 when the key TGBANNER_TGSIPDIAL_NAME is set; read once and kept.
int SystemSipDialConfigured();
int SystemKernelPollRdHup(int kind);
const char* SystemSoxOption(int kind);
char* SystemTimeZone(char* buffer, int size);
int SystemServerDnsName(char* buffer, int size);
void SystemTruncateIncomingEmail(char* text);
void SystemRemoveFromIncomingEmail(char* text);
int SystemVirtualMachineCheck(int flag);

// ---------------------------------------------------------------------------
// Hosted server

int SystemHostedServerGetName(char* buffer, int size);
// name: an entry name, or a directory host, a blank and the entry name.
// 1 found (output holds the entry), 0 not found, -1 no server reachable.
int SystemHostedServerGetInformation(const char* name, char* output, int size);
char* SystemHostedServerLastPath(char* buffer, int size);
int SystemHostedServerLoadLast(char* buffer, int size);
int SystemHostedServerSaveLast(const char* text);
void SystemSetVerbose();

// ---------------------------------------------------------------------------
// Processes, hot keys, node file and the rest

// Process id of a running program whose name ends with the given name
// (ignoring case), 0 when none.
long SystemWindowsTaskList(const char* name, int trace);

// How the library reaches the monitor program's window: set by the desktop at
// start-up. The function posts a message and returns 0, or -1 when the
// monitor's window is not known.
using SystemMonitorPostFunction = int (*)(unsigned message, long wparam, long lparam);
void SystemSetMonitorPoster(SystemMonitorPostFunction post);

// Modes: 0 add, 1 load and list, 3 remove, 5 clear, 8 run. directory and
// message_name receive the defaults of mode 0 and must be writable (31 bytes).
int SystemSetupHotKey(int mode, long id, const char* device_id, char* directory, char* message_name,
                      const char* key_text, const char* sending_pin, int notify, void* window);

// The server link's text scrambler, registered by it at start-up: writes the
// scrambled (restore 0) or restored (restore 1) text into the output and
// returns 0, or -1 when it cannot.
using SystemScramblerFunction = int (*)(int restore, const char* text, const char* key,
                                        char* output, int size);
void SystemSetScrambler(SystemScramblerFunction scrambler);
// type 1 scramble, 2 restore, in place; 0 done, -1 otherwise (also when the
// scramble would not fit the size: the text is then left as it was).
int SystemScrambleMessage(int type, char* text, int size);

// The node file (the node name and ".dat") keeps a node's text scrambled in
// the home directory, or in the folder a program names for it (a server
// keeps it with its data); null or empty: the home directory again.
void SystemWriteNodeFile(const char* node_name, const char* text);
int SystemReadNodeFile(const char* node_name, char* output, int size);
void SystemSetNodeFileFolder(const char* folder);
void SystemScrambleBytes(int skip, unsigned char* buffer, int length);
void SystemUnscrambleBytes(int skip, unsigned char* buffer, int length);

int SystemWakeBanner();
long SystemGetBannerPid();
int SystemRegistryRead(const char* key_path, const char* value_name, char* output, int size);
int SystemBase64Encode(const char* text, char* output, int size);
int SystemCountSpecialChars(const char* text);
int SystemCountDigits(const char* text);
int SystemCountLower(const char* text);
int SystemCountUpper(const char* text);
// Keeps the program's arguments joined by blanks (255 characters at most),
// for the suite's programs that report how they were started.
void SystemSaveCommandLine(int argc, const char* const* argv);
const char* SystemSavedCommandLine();
// Starts "/home/tollgar/bin/trimlog.sh" without waiting: its process id, 0
// when it could not be started.
long SystemTrimLogs();
// The watchdog descriptor is opened by the suite's server programs only:
// here there is none, and the answer is -1 (the descriptor).
int SystemWatchdogWrite();
// Logs "Connection Invalid <text>" under the log name
// "log<slash-name>/connection_invalid.log", the log name restored after.
void SystemLogConnectionInvalid(const char* text);

// ---------------------------------------------------------------------------
// Hooks with nothing to do on this platform

int SystemCheckDescriptor(int descriptor);
void SystemGuardBegin();
// Opened before a device's socket exchange (the contact modules' commands).
void SystemSocketGuardBegin();
void SystemGuardEnd();
void SystemSocketGuardEnd();
void SystemDatabaseLock();
void SystemDatabaseUnlock();
int SystemSetFileOwner(const char* path);
// Gives a written file (not a link in its place) the permission bits of
// mode (callers pass 0644); 0 when set, -1 when not.
int SystemSetFileMode(const char* path, int mode);
int SystemSuexecFallback();
void repair_note_submit(const char* note);

// ---------------------------------------------------------------------------
// Processes of the server programs (system_processes.cpp)

// Switches the look-ups below on; off (as in the desktop client) they find
// nothing and signal nothing. The server programs switch them on at start.
void SystemProcessLookupsEnable(int on);
// Whether they are on (1) or off (0).
int SystemProcessLookupsEnabled();
// Process id of a running program of our user by its name (argv[0]'s file
// name, or the kernel's short name of a script), 0 when none runs.
long SystemFindProgramPid(const char* name);
// Sends the signal to a process of our user: 0, or minus the error number.
int SystemSignalProgram(long pid, int signal_number);
// Process id of a process of our user started for the record and kind
// ("-record N" and an option "-<kind>..." among its arguments) under the
// company (its name, "-company NAME" or "NAME/"; none: no "-company"
// argument), with the directory and name among its arguments when given;
// -1 when none runs.
long SystemFindTaggedProcess(int mode, long record_number, const char* kind, const char* company,
                             const char* directory, const char* name);

// ---------------------------------------------------------------------------
// Speech and sound conversion of the server (system_sound.cpp)

// Speaks the text into the wave file with espeak-ng: the voice of the
// language ("english", "spanish", "french") and gender letter ('F' female),
// the rate in words a minute. 0 on success, else an error number (ENOENT the
// program or the folder is missing, EIO it failed or wrote nothing,
// ETIMEDOUT it ran past its limit, EINVAL nothing to say). The file is
// replaced only by a whole new one: on failure a previous file stays.
int SystemTextToSpeech(int mode, const char* text, const char* wave_file, const char* channel,
                       int gender, const char* language, int rate, int flags, int audio_option);
// Converts a sound file with SoX into the telephone's format (8 kHz mono;
// 16-bit PCM for ".wav", else the format of the target's extension). Same
// results and the same replacement rule as SystemTextToSpeech.
int SystemConvertAudioFile(const char* source, const char* target, int audio_option);
// Joins the sound files in order with SoX into the target (the format of
// its extension). Same results and replacement rule as SystemTextToSpeech.
int SystemJoinSoundFiles(const char* const sources[], int count, const char* target);
