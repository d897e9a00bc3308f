/*
 * Gives the designer's commands their numbers as compile-time constants. The command table stores
 * a command under its number, and the menu and toolbar layouts list the same numbers. They are
 * keys of one map, so two commands must not share one: the second add would replace the first.
 * Zero and negative values stay free for the layouts, which use them as separators and markers.
 */
#pragma once
// Command numbers of the designer's menu, toolbar and accelerators.
namespace TDesignerCommand {

constexpr int fileNew = 24329;
constexpr int fileOpen = 24330;
constexpr int fileSave = 24333;
constexpr int fileSaveAs = 24334;
constexpr int protectPanel = 521;
constexpr int removeProtection = 523;
constexpr int information = 511;
constexpr int fileExit = 24340;

constexpr int editUndo = 24325;
constexpr int editRedo = 24326;
constexpr int editCut = 24320;
constexpr int editCopy = 24321;
constexpr int editPaste = 24322;
constexpr int editDuplicate = 703;
constexpr int editDelete = 24323;
constexpr int selectAll = 704;
constexpr int invertSelection = 705;
constexpr int bringToFront = 701;
constexpr int sendToBack = 702;
constexpr int lock = 531;
constexpr int unlock = 532;

constexpr int variableDesignations = 501;
constexpr int backgroundImage = 505;
constexpr int zoomIn = 540;
constexpr int zoomOut = 541;
constexpr int zoomActualSize = 542;
constexpr int viewAlignmentGuides = 543;
constexpr int viewObjectPanel = 544;

// An insert number also selects the kind of object: it goes unchanged to the insert registry and
// to the editor's beginInsert.
constexpr int insertLed = 301;
constexpr int insertText = 302;
constexpr int insertTime = 305;
constexpr int insertDate = 311;
constexpr int insertNumericVariable = 303;
constexpr int insertImage = 304;
constexpr int insertInputField = 312;
constexpr int insertButton = 306;
constexpr int insertSlider = 314;
constexpr int insertBarIndicator = 316;
constexpr int insertLineChart = 318;
constexpr int insertCheckBox = 319;
constexpr int insertRadioButton = 320;
constexpr int insertNothing = 65535;  // "ST Program", "Function Block"
constexpr int insertObjectNotImplemented = 310;
constexpr int insertFrame = 313;

constexpr int alignLeft = 321;
constexpr int alignRight = 322;
constexpr int alignTop = 323;
constexpr int alignBottom = 324;
// The vertical command has the lower number, so neither can be derived from the other's place in
// the list.
constexpr int centerHorizontal = 326;
constexpr int centerVertical = 325;

constexpr int formatProperties = 331;
constexpr int formatFont = 777;
constexpr int formatTypeface = 779;
constexpr int formatTextColour = 783;
constexpr int formatTextBackground = 515;
constexpr int formatLedType = 778;
constexpr int formatBackground = 512;
constexpr int formatPanelSize = 514;
constexpr int formatPosition = 781;
constexpr int formatAddressFormat = 517;
// Indexed by channel, and not one unbroken run: channel 6 is 1531, while 525 + 6 would give 531,
// which is lock. Go through the array instead of adding the channel to the first number.
constexpr int channelCommands[8] = {525, 526, 527, 528, 529, 530, 1531, 1532};
constexpr int panelProperties = 503;

constexpr int optionsGrid = 721;
constexpr int deviceSettingsDialog = 8899;
constexpr int testRun = 339;

constexpr int notepad = 762;

constexpr int helpManual = 412;
constexpr int helpFaq = 413;
constexpr int helpDownload = 414;
constexpr int helpMail = 415;
constexpr int helpAbout = 411;
constexpr int toolbarHelp = 504;

}  // namespace TDesignerCommand
