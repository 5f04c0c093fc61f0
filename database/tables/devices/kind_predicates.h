// Predicates over a 10-character kind code, as stored in a hardware record.
// Each answers 1 when the text is exactly the code of one of its kinds (whole
// NUL-terminated text; case and blanks count, no blank fill), else 0.
//
// Threads: any; pure functions over their arguments.
#pragma once

int HardwareIsPager(const char* code);         // vibrating pager
int HardwareIsNumericPager(const char* code);  // numeric pagers
int HardwareIsTextPager(
    const char* code);  // text pagers and text services, the virtual pager included
int HardwareIsVirtualPager(const char* code);          // the desktop's virtual pager
int HardwareIsAvigilonDoor(const char* code);          // Avigilon door ACM
int HardwareIsEaglDetector(const char* code);          // EAGL detector
int HardwareIsAvigilonContact(const char* code);       // Avigilon ACM contacts
int HardwareIsTOAN8000(const char* code);              // TOA N-8000
int HardwareIsZeroEyes(const char* code);              // ZeroEyes
int HardwareIsHotKey(const char* code);                // PC hot key
int HardwareIsIdenticard(const char* code);            // IDenticard readers
int HardwareIsSonitor(const char* code);               // Sonitor
int HardwareIsOmnilert(const char* code);              // Omnilert receiver
int HardwareIsHallbeckReceiver(const char* code);      // Hallbeck receiver
int HardwareIsTrinitySoundReceiver(const char* code);  // Trinity Sound Tech receiver
int HardwareIsDoorController(const char* code);        // autonomous door controller
int HardwareIsBACnet(const char* code);                // BACnet server and object kinds
int HardwareIsSecondaryServer(const char* code);       // secondary server
int HardwareIsAlcatraz(const char* code);              // Alcatraz
int HardwareIsSchoolMessenger(const char* code);       // School Messenger SFTP
int HardwareIsAllowQuenat(const char* code);           // allow the command tool
int HardwareIsSignagePlatform(
    const char* code);  // digital signage platforms (not the MagicInfo ticker)
int HardwareIsRapidResponse(const char* code);      // Rapid Response
int HardwareIsRemoteAppliance(const char* code);    // remote appliance
int HardwareIsFileMonitor(const char* code);        // PC file monitor
int HardwareIsIPRangeGroup(const char* code);       // IP range group
int HardwareIsTextMatchGroup(const char* code);     // text match group
int HardwareIsDoorMatchGroup(const char* code);     // door match group
int HardwareIsContactDevice(const char* code);      // contacts and relays (not the Avigilon door)
int HardwareIsSoundMeter(const char* code);         // sound meters
int HardwareIsSoundCard(const char* code);          // sound card
int HardwareIsTwitter(const char* code);            // Twitter
int HardwareIsSNPPInput(const char* code);          // SNPP input
int HardwareIsEpsonProjector(const char* code);     // Epson projector
int HardwareIsTAPModem(const char* code);           // TAP input by modem
int HardwareIsFireExtinguisher(const char* code);   // fire extinguisher
int HardwareIsIPPhone(const char* code);            // IP phones
int HardwareIsCamera(const char* code);             // every camera kind
int HardwareIsRTSPCamera(const char* code);         // RTSP cameras (not 59, 63, 65, 69 or 95)
int HardwareIsCameraGroup(const char* code);        // camera group
int HardwareIsPhoneGroup(const char* code);         // phone group
int HardwareIsMobileApp(const char* code);          // mobile app
int HardwareIsAudioStreamer(const char* code);      // audio streaming devices
int HardwareIsEmailInputBody(const char* code);     // e-mail input from the body
int HardwareIsEmailInputSubject(const char* code);  // e-mail input from the subject
int HardwareIsRSSFeed(const char* code);            // RSS input and output feeds
int HardwareIsIPSpeaker(const char* code);          // IP speakers
int HardwareIsInova(const char* code);              // Inova sign
int HardwareIsIPdisplays(const char* code);         // IPdisplays signs
int HardwareIsANDIPSpeakerSign(const char* code);   // AND IP speaker sign
int HardwareIsAlgoSpeaker(const char* code);        // Algo speaker and sign-speaker
int HardwareIsAlgoSignSpeaker(const char* code);    // Algo sign-speaker
int HardwareIsVoiceLine(const char* code);          // voice ports, lines and trunks
int HardwareIsTAPDevice(const char* code);          // TAP terminals, dial-out and TAP inputs
int HardwareIsTapInput(const char* code);           // TAP inputs
int HardwareIsXMLInput(const char* code);           // XML input
int HardwareIsSerialInput(const char* code);        // serial text inputs
int HardwareIsEACAP(const char* code);              // EA-CAP output and input
int HardwareIsBrightsign(const char* code);         // Brightsign
int HardwareIsDigitalSignage(const char* code);     // digital signage
int HardwareIsQRVDigitalSign(const char* code);     // QRV generic digital sign
int HardwareIsMagicInfo(const char* code);          // MagicInfo
int HardwareIsNavori(const char* code);             // Navori
int HardwareIsOnelan(const char* code);             // ONELAN
int HardwareIsRyarc(const char* code);              // Ryarc
int HardwareIsSignagelive(const char* code);        // Signagelive
int HardwareIsSpinetix(const char* code);           // Spinetix
int HardwareIsScreenCloud(const char* code);        // ScreenCloud
int HardwareIsContactInput(const char* code);       // contact and relay inputs
int HardwareIsContactOutput(const char* code);      // contact and relay outputs
int HardwareIsAsciiSign(const char* code);          // ASCII signs on a serial line
int HardwareIsSmdrInput(const char* code);          // SMDR input
int HardwareIsSign(const char* code);               // every kind that shows message text, an added sign kind too
int HardwareIsNonDisplayKind(const char* code);     // kinds that show no message text
int HardwareIsBrowserSign(const char* code);        // browser sign and browser ticker
int HardwareIsVirtualDisplay(const char* code);     // the virtual sign and the Lumicaster players
int HardwareIsTickerDisplay(const char* code);      // ticker displays
int HardwareIsMediaPlayer(const char* code);        // signage and Lumicaster players
int HardwareIsLumicasterMobile(const char* code);   // Lumicaster mobile
int HardwareIsFixedMediaPlayer(
    const char* code);  // signage players, Lumicaster and Lumicaster virtual
int HardwareIsLumicasterKeypad(const char* code);         // Lumicaster keypad
int HardwareIsAlarmPoint(const char* code);               // alarm points
int HardwareIsPagingTransmitter(const char* code);        // paging transmitters
int HardwareIsTAPTerminal(const char* code);              // TAP terminals
int HardwareIsTNPP(const char* code);                     // TNPP transmitter
int HardwareIsPOCSAGTransmitter(const char* code);        // POCSAG transmitter
int HardwareIsWirelessReceiver(const char* code);         // wireless receivers (not the EN4080)
int HardwareIsWirelessDevice(const char* code);           // receivers, locator and transmitters
int HardwareIsWirelessTransmitter(const char* code);      // wireless transmitters
int HardwareIsFirePanelEvac(const char* code);            // fire-panel voice evacuation
int HardwareIsFirePanelEvacSIP(const char* code);         // fire-panel voice evacuation over SIP
int HardwareIsAudioVisualPA(const char* code);            // audio-visual PA
int HardwareIsTwoWayRadio(const char* code);              // two-way radio station
int HardwareIsACU(const char* code);                      // autonomous control unit
int HardwareIsControlUnit(const char* code);              // control units
int HardwareIsWirelessButtonOrLocator(const char* code);  // locator and wireless transmitters

// The kinds that report a connection state: their own list plus every kind of
// the sign, speaker, camera, Sonitor, XML and serial input, Alcatraz, virtual
// pager, paging transmitter, serial input, radio, wireless receiver, PA and
// fire-panel evacuation predicates.
int HardwareHasConnectionStatus(const char* code);
// Pagers, pager services and the mobile app.
int HardwareIsPagingDevice(const char* code);
// Whether a device of this kind runs in a banner process of its own on the
// server (FORK_DEVICES, the fixed forked kinds, then signs under FORK_ALL_SIGNS).
int HardwareIsForkedDevice(const char* code);

// 1 when a kind's display name names an Alpha-protocol sign ("Beta " or "AMS ").
int HardwareIsAlphaSignName(const char* description);
// Inputs of a wireless button or sensor kind, by exact code; 0 for any other text.
int HardwareWirelessButtonCount(const char* code);
