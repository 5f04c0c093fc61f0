// Predicates over a kind index (the row of the device-kind table that a device
// record stores). Each answers 1 or 0; any integer is accepted, and an index
// that names none of the predicate's kinds (0, negative, past the table) is 0.
// A predicate that shares its name with a kind-code predicate (kind_predicates.h)
// reads the same set of the kinds table (database/tables/devices/kind_sets.h);
// where the two cover different kinds the comment below says how.
//
// Threads: any; pure functions over their arguments.
#pragma once

int TypeIsACU(int kind);              // autonomous control unit
int TypeIsAlcatraz(int kind);         // Alcatraz
int TypeIsAlgoSignSpeaker(int kind);  // Algo sign-speaker
int TypeIsAlphaSign(int kind);        // Alpha signs of the Adaptive protocol
int TypeIsAsciiSign(
    int kind);  // ASCII sign on a serial line, with and without hardware flow control
int TypeIsBetaBrite(int kind);          // BetaBrite family and the small Alpha signs
int TypeIsBrightsign(int kind);         // Brightsign
int TypeIsBrowserSign(int kind);        // browser sign, browser ticker, operator console (the code
                                        // family's HardwareIsBrowserSign: not the console, 156)
int TypeIsColorCell(int kind);          // Color Cell
int TypeIsRcdSign(int kind);            // RCD signs
int TypeIsDaktronics(int kind);         // Daktronics Galaxy
int TypeIsDigitalDisplay(int kind);     // Digital Display signs
int TypeIsDigitalSignage(int kind);     // digital signage
int TypeIsEaCapOutput(int kind);        // EA-CAP output
int TypeIsEpsonProjector(int kind);     // Epson projector
int TypeIsExternalStrobe(int kind);     // external strobe
int TypeIsFireVoiceEvacSip(int kind);   // fire-panel voice evacuation over SIP
int TypeIsHX(int kind);                 // HX signs
int TypeIsIPdisplays(int kind);         // IPdisplays signs
int TypeIsANDIPSpeakerSign(int kind);   // AND IP speaker sign
int TypeIsInova(int kind);              // Inova sign
int TypeIsWirelessReceiver(int kind);   // wireless receivers (not the EN4080, 322)
int TypeIsQRVDigitalSign(int kind);     // QRV generic digital sign
int TypeIsMagicInfo(int kind);          // MagicInfo
int TypeIsLumicasterKeypad(int kind);   // Lumicaster keypad
int TypeIsLumicaster(int kind);         // QRV sign and the Lumicaster players (not the ticker, 146)
int TypeIsMutualink(int kind);          // Mutualink
int TypeIsNavori(int kind);             // Navori
int TypeIsOnelan(int kind);             // ONELAN
int TypeIsPhoenix(int kind);            // Phoenix 3035 and 4045
int TypeIsPhoenix5010(int kind);        // Phoenix 5010
int TypeIsProlite(int kind);            // Prolite signs
int TypeIsRssOutput(int kind);          // RSS output feed
int TypeIsRapidResponse(int kind);      // Rapid Response
int TypeIsRyarc(int kind);              // Ryarc
int TypeIsSmdrInput(int kind);          // SMDR input
int TypeIsSchoolMessenger(int kind);    // School Messenger SFTP
int TypeIsScreenCloud(int kind);        // ScreenCloud
int TypeIsSignagelive(int kind);        // Signagelive
int TypeIsSpinetix(int kind);           // Spinetix
int TypeIsExl3000(int kind);            // EXL-3000
int TypeIsPagingTransmitter(int kind);  // paging transmitters (HardwareIsPagingTransmitter
                                        // also takes the direct TAP input, 317)
int TypeIsTickerDisplay(
    int kind);  // MagicInfo ticker, the desktop's virtual sign, Lumicaster ticker
int TypeIsLumicasterVirtual(int kind);     // Lumicaster virtual
int TypeIsVirtualPager(int kind);          // the desktop's virtual pager
// contacts and relays (not the Avigilon door, 230; HardwareIsContactDevice also
// takes the fire-panel contact input, 144)
int TypeIsContactDevice(int kind);
int TypeIsXMLInput(int kind);              // XML input
int TypeIsSerialInput(int kind);           // serial text inputs, Sonitor and Sound Intelligence
int TypeIsOmnilert(int kind);              // Omnilert receiver
int TypeIsTrinitySoundReceiver(int kind);  // Trinity Sound Tech receiver
int TypeIsAllowQuenat(int kind);           // access of the command tool
int TypeIsEaglDetector(int kind);          // EAGL detector
int TypeIsTapInput(int kind);              // TAP input by modem and direct
int TypeIsEmailInput(int kind);            // e-mail inputs
int TypeIsRemoteAppliance(int kind);       // remote appliance
int TypeIsLinePrinter(int kind);           // line printer outputs
int TypeIsSonitor(int kind);               // Sonitor
int TypeIsSoundMeter(int kind);            // sound meters
int TypeIsCamera(int kind);                // every camera kind
int TypeIsVoiceDevice(int kind);           // sound card, voice ports, direct line and trunks

// Brightsign, MagicInfo, Navori, ONELAN, Ryarc, ScreenCloud, Signagelive, Spinetix.
int TypeIsSignagePlatform(int kind);
// School Messenger file transfer.
int TypeIsFileTransferDevice(int kind);
// Always 0: no kind takes the paths these guard.
int TypeIsDisabledKindA(int kind);
int TypeIsDisabledKindB(int kind);
// Signs whose text goes through a driver of their own rather than the Alpha and
// BetaBrite protocol.
int TypeIsTextSign(int kind);
// Whether a device of this kind gets a banner process of its own on the server.
int TypeIsForkedDevice(int kind);

// Contact and relay units, as the node engine groups them (each a subset of
// TypeIsContactDevice, and not the sets of the code family's
// HardwareIsContactInput and HardwareIsContactOutput):
// - the outputs the node switches itself: the AND IP output, the wired
//   closure and relay outputs, the iBoot, the IPIO outputs, the Avigilon ACM
//   contacts, the Moxa outputs and the mobile-radio control;
int TypeIsNodeContactOutput(int kind);
// - the inputs whose state the node reads from its module's answer: the IPIO
//   inputs and toggles, the Avigilon ACM contacts and the Moxa inputs;
int TypeIsPolledContactInput(int kind);
// - the units whose presence makes the node loop poll its contacts: the wired
//   closure and relay inputs and output, every IPIO unit, the Avigilon ACM
//   contacts and the Moxa inputs;
int TypeIsContactPollingDevice(int kind);
// - the Moxa inputs (digital and relay, with their toggles);
int TypeIsMoxaInput(int kind);
// - the Moxa relay units (in, toggle, out);
int TypeIsMoxaRelay(int kind);
// - the Dataprobe outputs: the iBoot and the IPIO outputs;
int TypeIsDataprobeOutput(int kind);
// - the units on a network module, which the node checks by asking the module:
//   the iBoot, every IPIO unit, the Avigilon ACM contacts and the Moxa units
//   (not the Avigilon door, 230, nor the wired units on a serial line).
int TypeIsNetworkContactUnit(int kind);
// The Lumicaster players: Lumicaster, mobile, TVC and virtual (not the QRV
// sign or the ticker, unlike TypeIsLumicaster; not the signage players of the
// code family's HardwareIsMediaPlayer).
int TypeIsLumicasterPlayer(int kind);
// The Lumicaster players that are machines of their own: Lumicaster, mobile
// and TVC (not the virtual player, 149).
int TypeIsLumicasterMachine(int kind);
// Signs whose text calls their pictures by file label: the Alpha signs from
// the 320C up, the big-dot sign, the BetaBrite test sign and the ACU.
int TypeIsPictureCallKind(int kind);
// Signs that take the Adaptive protocol's frames: the Alpha and BetaBrite
// signs (not the Alpha clock, 24).
int TypeIsAdaptiveSign(int kind);
// Virtual and network displays, which keep their own speed on a shared port:
// the signage players, EA-CAP, the virtual sign, the Lumicaster players and
// keypad, the pushed inbox, the browser signs and console, Mutualink and the
// virtual pager.
int TypeIsVirtualOrNetworkDisplay(int kind);
// Kinds the server's clock-set passes over: signage players without a clock
// of their own (not the MagicInfo ticker, 121), EA-CAP output, Mutualink,
// Rapid Response and the AND IP speaker sign.
int TypeIsClockSetSkipped(int kind);
// The wireless buttons, locators and sensors the server supervises (327-335).
int TypeIsWirelessTransmitter(int kind);
// The wireless buttons of one to four buttons, whose input number is their
// offset from the one-button kind (327-330).
int TypeIsNumberedWirelessButton(int kind);
// The AND IP contact units: button, contact input and contact output.
int TypeIsAndIpContactUnit(int kind);
// The wired closure and relay units on a serial line: closure in and out,
// relay in and out (not the Aiphone closures or the mobile-radio control).
int TypeIsWiredContactUnit(int kind);
// The Dataprobe units: the iBoot and every IPIO unit.
int TypeIsDataprobeUnit(int kind);
// The IPIO units: inputs, toggles and outputs of the IPIO2, IPIO8 and IPIO16.
int TypeIsIpioUnit(int kind);
// The Avigilon ACM contacts and every Moxa unit, which open a socket of their
// own for each request (not the Avigilon door, 230).
int TypeIsAvigilonOrMoxaUnit(int kind);
// The units the node's contact pass walks: the wired relay input and output,
// the Dataprobe units, the Avigilon door and contacts, the Moxa digital units
// and the Moxa relay inputs (not the Moxa relay output, 238).
int TypeIsContactPassUnit(int kind);
// The inputs whose alerts only the interval limits: the AND IP contact units,
// the fire-panel voice evacuation, the wired closure and relay units, the IPIO
// units, the Avigilon contacts and the Moxa units, and the fire-panel inputs
// (not the iBoot, 220, nor the Avigilon door, 230).
int TypeIsAlertIntervalOnly(int kind);
// The Alpha Eclipse and A-Series signs (the red one too).
int TypeIsAlphaEclipseOrASeries(int kind);
// The Alpha signs by the size of the pictures they are sent: the 320C, 330C
// and PPD; the 4080C to 4240C; the 7080C to 7200C.
int TypeIsAlphaSmallPicture(int kind);
int TypeIsAlphaMediumPicture(int kind);
int TypeIsAlphaLargePicture(int kind);
// The displays whose node starts a browser sign on the ticker page: the ticker
// displays, the virtual sign, the Lumicaster machines and the Lumicaster
// ticker, and the browser-sign ticker (not the Lumicaster virtual player, 149).
int TypeIsTickerOrPlayerDisplay(int kind);
// The client devices told of a changed server address ("pS"): the virtual
// sign, the Lumicaster machines and ticker, the two-way radio, the
// audio-visual PA, the Inova sign and the fire-panel voice evacuation.
int TypeIsServerAddressClient(int kind);
// The display-control ports set up at 8 data bits, no parity and 1 stop bit:
// every port of rows 341 to 380 but the EPSON, PROMETHEAN, SUNBRIGHT and CEC
// ones, which keep their line as it is.
int TypeIsDisplayControlPortN81(int kind);
// The outputs reported connected as soon as they are opened, with no port:
// the RSS output feed, the signage players, the MagicInfo ticker and the
// EA-CAP output.
int TypeIsConnectedWithoutPort(int kind);
// The kinds that never open a port of their own on the node: the file monitor
// and hot key, the Lumicaster keypad, Alcatraz, the IP-speaker sound meter,
// Mutualink, Rapid Response, Sonitor, Sound Intelligence and the dial-out modem.
int TypeIsPortlessDevice(int kind);
// The sign classes of the lost-server notice, in the order a node's sync
// tries them: BetaBrite, Alpha, ticker displays, Phoenix, Phoenix 5010, and
// the other text signs (the text signs and the RCD signs). The sync sends
// the first sign of each class on the node the notice, which the node keeps
// for every sign family of that class. No kind is in two classes.
inline constexpr int kLostNoticeClassCount = 6;
// The class's predicate (index 0 .. kLostNoticeClassCount - 1; else null).
using KindPredicate = int (*)(int kind);
KindPredicate LostNoticeClass(int index);
// The class of a kind, -1 for a kind of none.
int LostNoticeClassOf(int kind);
// The last class: the text signs and the RCD signs.
int TypeIsNoticeTextSign(int kind);

// The system alert a kind raises when its line fails or it stops answering,
// for a kind whose sign family's row names none (the engine asks the row
// first: HardwareSystemAlertName, device_status.h): the sign kinds that only
// a fallback row takes, and the devices that are no sign. The engine names
// each class's alert.
enum class KindAlert {
    none,
    sign,
    pa_ip,
    digital_relay,
    projector,
    camera,
    audio_visual_pa,
    two_way_radio,
    fire_panel_control,
    contact_closure,
    lumicaster,
    lumicast_control_pad,
    audio_streaming,
    acu_or_ccu,
    school_messenger,
    alcatraz,
    eagl_detector,
    iboot,
    sound_meter,
    mutualink,
    rapid_response,
    xml_input,
    rs232_input,
    fire_panel_input,
    line_printer,
    smdr,
    shooter_detect,
    sonitor,
    trinity_sound,
    omnilert,
    transmitter,
    button_receiver,
    lumicaster_lcd,
};
KindAlert KindAlertOf(int kind);
