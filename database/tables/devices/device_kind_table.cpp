// The device-kind table, constant data. Row numbers are kind indexes: they are
// stored in device records and named by the kind predicates, so rows are never
// moved, removed or inserted.
#include "database/tables/devices/device_kinds.h"

// code, description, height, width, picture width, memory, slots, capacity, class
const device_kind_row device_kind_table[DEVICE_KIND_COUNT] = {
    {"          ", "", 0, 0, 0, 0, 0, 0, 0},                                     // 0
    {"          ", "Sign Start", 0, 0, 0, 0, 0, 0, 0},                           // 1
    {"BETA-BRITE", "Beta Brite SN", 7, 80, 0, 5479, 10, 512, 1},                 // 2
    {"BETA-32K  ", "Beta Brite 32K SN", 7, 80, 0, 30032, 20, 512, 1},            // 3
    {"BETADIRECT", "Beta Director SN", 7, 80, 0, 25479, 26, 512, 1},             // 4
    {"BETA-W    ", "Beta Brite Window SN", 7, 80, 0, 25000, 20, 512, 1},         // 5
    {"ALPHA BIG ", "AMS Big Dot SN", 7, 0, 0, 5479, 10, 512, 1},                 // 6
    {"ALPHA215C ", "AMS 215C SN", 7, 0, 0, 27000, 10, 512, 1},                   // 7
    {"ALPHA220C ", "AMS 220C SN", 7, 0, 0, 27000, 10, 512, 1},                   // 8
    {"ALPHA320C ", "AMS 320C SN", 7, 0, 0, 27000, 20, 512, 1},                   // 9
    {"ALPHA330C ", "AMS 330C SN", 7, 0, 0, 27000, 20, 512, 1},                   // 10
    {"ALPHA PPD ", "AMS PPD SN", 16, 0, 0, 5984, 10, 512, 1},                    // 11
    {"ALPHA4080C", "AMS 4080C SN", 16, 0, 120, 27500, 532, 512, 1},              // 12
    {"ALPHA4120C", "AMS 4120C SN", 16, 0, 120, 27500, 532, 512, 1},              // 13
    {"ALPHA4160C", "AMS 4160C SN", 16, 0, 120, 27500, 532, 512, 1},              // 14
    {"ALPHA4200C", "AMS 4200C SN", 16, 0, 120, 27500, 532, 512, 1},              // 15
    {"ALPHA4240C", "AMS 4240C SN", 16, 0, 120, 27500, 532, 512, 1},              // 16
    {"ALPHA7080C", "AMS 7080C SN", 24, 0, 120, 90000, 532, 512, 1},              // 17
    {"ALPHA7120C", "AMS 7120C SN", 24, 0, 120, 90000, 532, 512, 1},              // 18
    {"ALPHA7160C", "AMS 7160C SN", 24, 0, 120, 90000, 532, 512, 1},              // 19
    {"ALPHA7200C", "AMS 7200C SN", 24, 0, 120, 90000, 532, 512, 1},              // 20
    {"ALPHAECLIP", "AMS Eclipse SN", 16, 0, 120, 900000, 532, 512, 1},           // 21
    {"ASERIES   ", "AMS A-Series SN", 16, 0, 120, 900000, 532, 512, 1},          // 22
    {"ASERIESRED", "AMS A-Series Red SN", 16, 0, 120, 900000, 532, 512, 1},      // 23
    {"ALPHACLOCK", "AMS CLOCK", 24, 0, 0, 90000, 20, 512, 1},                    // 24
    {"ALPHA TIME", "AMS TIME Set", 0, 0, 0, 0, 0, 0, 1},                         // 25
    {"PHOENX3035", "Phoenix 3035 SN", 7, 83, 0, 0, 10, 512, 0},                  // 26
    {"PHOENX4045", "Phoenix 4045 SN", 7, 71, 0, 0, 10, 512, 0},                  // 27
    {"PHOENX5010", "Phoenix 5010 SN", 7, 95, 0, 0, 10, 512, 0},                  // 28
    {"RC880     ", "RCD 880 SN", 0, 0, 0, 0, 10, 512, 0},                        // 29
    {"RC8196    ", "RCD 8196 SN", 0, 0, 0, 0, 10, 512, 0},                       // 30
    {"RC8200    ", "RCD 8200 SN", 0, 0, 0, 0, 10, 512, 0},                       // 31
    {"EXL-3000  ", "EXL-3000 SN", 0, 0, 0, 0, 30, 512, 0},                       // 32
    {" DAK GAL  ", "Daktronics Galaxy", 0, 0, 0, 0, 30, 512, 0},                 // 33
    {"INOVA SIGN", "Inova OnAlert SN", 0, 0, 0, 0, 10, 512, 1},                  // 34
    {"DDSBS15 SN", "Digital Display SBS15 SN", 0, 0, 0, 0, 10, 512, 1},          // 35
    {"DDSBS20 SN", "Digital Display SBS20 SN", 0, 0, 0, 0, 10, 512, 1},          // 36
    {"IPD16X60  ", "IPdisplays 16x60 SN", 0, 0, 0, 0, 10, 512, 1},               // 37
    {"IPD16X96  ", "IPdisplays 16x96 SN", 0, 0, 0, 0, 10, 512, 1},               // 38
    {"IPD24X60  ", "IPdisplays 24x60 SN", 0, 0, 0, 0, 10, 512, 1},               // 39
    {"IPD24X96  ", "IPdisplays 24x96 SN", 0, 0, 0, 0, 10, 512, 1},               // 40
    {"AND IP SGN", "AND IP Speaker SN", 0, 0, 0, 0, 10, 512, 1},                 // 41
    {"AND IP SPK", "AND IP Speaker", 0, 0, 0, 0, 10, 512, 11},                   // 42
    {"ALGO SPKR ", "Algo Speaker", 0, 0, 0, 0, 10, 512, 11},                     // 43
    {"ALGO SNSP ", "Algo Sign and Speaker", 0, 0, 0, 0, 10, 512, 1},             // 44
    {"SNOM PA1  ", "SNOM PA1 Speaker", 0, 0, 0, 0, 10, 512, 11},                 // 45
    {"PA IP SIP ", "IP SIP", 0, 0, 0, 0, 10, 512, 11},                           // 46
    {"TOA N8000 ", "TOA N-8000", 0, 0, 0, 0, 10, 512, 11},                       // 47
    {"TOA IP SIP", "TOA SIP", 0, 0, 0, 0, 10, 512, 11},                          // 48
    {"AND IP BN ", "AND IP Button", 0, 0, 0, 0, 10, 512, 5},                     // 49
    {"AND IP IN ", "AND IP Contact Input", 0, 0, 0, 0, 10, 512, 5},              // 50
    {"AND IP OUT", "AND IP Contact Output", 0, 0, 0, 0, 10, 512, 5},             // 51
    {"RSS FEEDI ", "RSS Input Feed", 0, 0, 0, 0, 30, 512, 14},                   // 52
    {"RSS FEEDO ", "RSS Output Feed", 0, 0, 0, 0, 30, 512, 14},                  // 53
    {"EPSON PROJ", "Epson IP Projector", 0, 0, 0, 0, 30, 512, 26},               // 54
    {"          ", "unused    ", 0, 0, 0, 0, 30, 512, 0},                        // 55
    {"CAMERA    ", "Camera HTTP", 0, 0, 0, 0, 0, 512, 4},                        // 56
    {"CAMERARTSP", "Camera RTSP", 0, 0, 0, 0, 0, 512, 4},                        // 57
    {"CAM WVC54G", "Camera Cisco HTTP", 0, 0, 0, 0, 0, 512, 4},                  // 58
    {"CAM WVC210", "Camera Cisco RTSP", 0, 0, 0, 0, 0, 512, 4},                  // 59
    {"CAM MCAST ", "Camera Direct/Multicast RTSP", 0, 0, 0, 0, 0, 512, 4},       // 60
    {"CAM USB   ", "Camera Lumicaster", 0, 0, 0, 0, 0, 512, 4},                  // 61
    {"CAM ADVIDH", "Camera Advidia HTTP", 0, 0, 0, 0, 0, 512, 4},                // 62
    {"CAM ADVIDR", "Camera Advidia RTSP", 0, 0, 0, 0, 0, 512, 4},                // 63
    {"CAM AIPHO ", "Camera Aiphone HTTP", 0, 0, 0, 0, 0, 512, 4},                // 64
    {"CAM AIPHOR", "Camera Aiphone RTSP", 0, 0, 0, 0, 0, 512, 4},                // 65
    {"CAM AMCRE ", "Camera Amcrest HTTP", 0, 0, 0, 0, 0, 512, 4},                // 66
    {"CAM AMCRER", "Camera Amcrest RTSP", 0, 0, 0, 0, 0, 512, 4},                // 67
    {"CAM ALCAO ", "Camera Alcatraz HTTP", 0, 0, 0, 0, 0, 512, 4},               // 68
    {"CAM ALCAOR", "Camera Alcatraz RTSP", 0, 0, 0, 0, 0, 512, 4},               // 69
    {"CAM AREC  ", "Camera Arecont HTTP", 0, 0, 0, 0, 0, 512, 4},                // 70
    {"CAM AREC R", "Camera Arecont RTSP", 0, 0, 0, 0, 0, 512, 4},                // 71
    {"CAM AVIG  ", "Camera Avigilon HTTP", 0, 0, 0, 0, 0, 512, 4},               // 72
    {"CAM AVIG R", "Camera Avigilon RTSP", 0, 0, 0, 0, 0, 512, 4},               // 73
    {"CAM AVIGNS", "Camera Avigilon NVR HTTP", 0, 0, 0, 0, 0, 512, 4},           // 74
    {"CAM AVIGNR", "Camera Avigilon NVR RTSP", 0, 0, 0, 0, 0, 512, 4},           // 75
    {"CAM AXIS  ", "Camera Axis HTTP", 0, 0, 0, 0, 0, 512, 4},                   // 76
    {"CAM AXIS R", "Camera Axis RTSP", 0, 0, 0, 0, 0, 512, 4},                   // 77
    {"CAM BOSC  ", "Camera Bosch HTTP", 0, 0, 0, 0, 0, 512, 4},                  // 78
    {"CAM BOSC R", "Camera Bosch RTSP", 0, 0, 0, 0, 0, 512, 4},                  // 79
    {"CAM MERA H", "Camera Cisco Meraki HTTP", 0, 0, 0, 0, 0, 512, 4},           // 80
    {"CAM MERA R", "Camera Cisco Meraki RTSP", 0, 0, 0, 0, 0, 512, 4},           // 81
    {"CAM DAHUA ", "Camera Dahua HTTP", 0, 0, 0, 0, 0, 512, 4},                  // 82
    {"CAM DAHUAR", "Camera Dahua RTSP", 0, 0, 0, 0, 0, 512, 4},                  // 83
    {"CAM EEN   ", "Camera Eagle Eye HTTP", 0, 0, 0, 0, 0, 512, 4},              // 84
    {"CAM EEN  R", "Camera Eagle Eye RTSP", 0, 0, 0, 0, 0, 512, 4},              // 85
    {"CAM GEOV  ", "Camera GeoVision HTTP", 0, 0, 0, 0, 0, 512, 4},              // 86
    {"CAM GEOV R", "Camera GeoVision RTSP", 0, 0, 0, 0, 0, 512, 4},              // 87
    {"CAM GEOL  ", "Camera GeoVision Light HTTP", 0, 0, 0, 0, 0, 512, 4},        // 88
    {"CAM GEOL R", "Camera GeoVision Light RTSP", 0, 0, 0, 0, 0, 512, 4},        // 89
    {"CAM GRAND ", "Camera Grandstream HTTP", 0, 0, 0, 0, 0, 512, 4},            // 90
    {"CAM GRANDR", "Camera Grandstream RTSP", 0, 0, 0, 0, 0, 512, 4},            // 91
    {"CAM HANWH ", "Camera Hanwha HTTP", 0, 0, 0, 0, 0, 512, 4},                 // 92
    {"CAM HANWHR", "Camera Hanwha RTSP", 0, 0, 0, 0, 0, 512, 4},                 // 93
    {"CAM HIKV  ", "Camera HikVision HTTP", 0, 0, 0, 0, 0, 512, 4},              // 94
    {"CAM HIKV R", "Camera HikVision RTSP", 0, 0, 0, 0, 0, 512, 4},              // 95
    {"CAM LONE  ", "Camera Level One HTTP", 0, 0, 0, 0, 0, 512, 4},              // 96
    {"CAM LONE R", "Camera Level One RTSP", 0, 0, 0, 0, 0, 512, 4},              // 97
    {"CAM PANA  ", "Camera Panasonic HTTP", 0, 0, 0, 0, 0, 512, 4},              // 98
    {"CAM PANA R", "Camera Panasonic RTSP", 0, 0, 0, 0, 0, 512, 4},              // 99
    {"CAM PELCO ", "Camera Pelco HTTP", 0, 0, 0, 0, 0, 512, 4},                  // 100
    {"CAM PELCOR", "Camera Pelco RTSP", 0, 0, 0, 0, 0, 512, 4},                  // 101
    {"CAM SAMS  ", "Camera Samsung HTTP", 0, 0, 0, 0, 0, 512, 4},                // 102
    {"CAM SAMS R", "Camera Samsung RTSP", 0, 0, 0, 0, 0, 512, 4},                // 103
    {"CAM SHAR  ", "Camera Sharx HTTP", 0, 0, 0, 0, 0, 512, 4},                  // 104
    {"CAM SHAR R", "Camera Sharx RTSP", 0, 0, 0, 0, 0, 512, 4},                  // 105
    {"CAM SPOT  ", "Camera SpotAI HTTP", 0, 0, 0, 0, 0, 512, 4},                 // 106
    {"CAM SPOT R", "Camera SpotAI RTSP", 0, 0, 0, 0, 0, 512, 4},                 // 107
    {"CAM UBIQ  ", "Camera Ubiquiti HTTP", 0, 0, 0, 0, 0, 512, 4},               // 108
    {"CAM UBIQ R", "Camera Ubiquiti RTSP", 0, 0, 0, 0, 0, 512, 4},               // 109
    {"CAM VERK  ", "Camera Verkada HTTP", 0, 0, 0, 0, 0, 512, 4},                // 110
    {"CAM VERK R", "Camera Verkada RTSP", 0, 0, 0, 0, 0, 512, 4},                // 111
    {"CAM VIVO  ", "Camera Vivotek HTTP", 0, 0, 0, 0, 0, 512, 4},                // 112
    {"CAM VIVO R", "Camera Vivotek RTSP", 0, 0, 0, 0, 0, 512, 4},                // 113
    {"CAM GROUP ", "Camera Group", 0, 0, 0, 0, 0, 512, 0},                       // 114
    {"AXIS SPEAK", "Axis Speaker", 0, 0, 0, 0, 0, 512, 11},                      // 115
    {"CYBERD SPK", "Cyberdata Speaker", 0, 0, 0, 0, 0, 512, 11},                 // 116
    {"BRIGHTSIGN", "Brightsign", 0, 0, 0, 0, 30, 512, 21},                       // 117
    {"DIGITALS  ", "Digitial Signage", 0, 0, 0, 0, 30, 512, 21},                 // 118
    {"QRV DS GEN", "QRV Generic Digital Sign", 0, 0, 0, 0, 30, 512, 21},         // 119
    {"MAGICINFO ", "MagicInfo", 0, 0, 0, 0, 30, 512, 21},                        // 120
    {"MAGICINFOT", "MagicInfo Ticker", 0, 0, 0, 0, 30, 512, 21},                 // 121
    {"NAVORI    ", "Navori", 0, 0, 0, 0, 30, 512, 21},                           // 122
    {"ONELAN    ", "ONELAN", 0, 0, 0, 0, 30, 512, 21},                           // 123
    {"RYARC     ", "Ryarc", 0, 0, 0, 0, 30, 512, 21},                            // 124
    {"SCREENCLD ", "ScreenCloud", 0, 0, 0, 0, 30, 512, 21},                      // 125
    {"SIGN LIVE ", "Signagelive", 0, 0, 0, 0, 30, 512, 21},                      // 126
    {"SPINETIX  ", "Spinetix", 0, 0, 0, 0, 30, 512, 21},                         // 127
    {"EA-CAP OUT", "EA-CAP Output", 0, 0, 0, 0, 30, 512, 17},                    // 128
    {"EA-CAP IN ", "EA-CAP Input", 0, 0, 0, 0, 30, 512, 17},                     // 129
    {" HX       ", " HX Model Signs", 7, 80, 0, 0, 24, 512, 0},                  // 130
    {"PROL TCII ", "Prolite TruColor II", 7, 80, 0, 0, 24, 512, 1},              // 131
    {"PRXP 2020 ", "Prolite XP2020", 7, 120, 0, 0, 24, 512, 1},                  // 132
    {"PRXP 3014 ", "Prolite XP3014", 7, 80, 0, 0, 24, 512, 1},                   // 133
    {"SUNBUSTER ", "Prolite Sunbuster", 7, 80, 0, 0, 24, 512, 1},                // 134
    {"PROL REACT", "Prolite React", 7, 80, 0, 0, 24, 512, 1},                    // 135
    {"VIRTL SIGN", "Vantrel", 0, 0, 0, 0, 26, 512, 6},                           // 136
    {"FILE MONTR", "PC - File Monitor", 0, 0, 0, 0, 26, 512, 0},                 // 137
    {"WHOTKEY   ", "PC - Hot Key", 0, 0, 0, 0, 26, 512, 0},                      // 138
    {"MMAUDIO   ", "AVPA Audio Visual PA", 0, 0, 0, 0, 26, 512, 0},              // 139
    {"MMRADIO   ", "Two Way Radio Station", 0, 0, 0, 0, 26, 512, 0},             // 140
    {"MMFIRESIP ", "Fire Panel Voice Evac SIP", 0, 0, 0, 0, 26, 512, 10},        // 141
    {"MMFIREAND ", "Fire Panel Voice Evac AND SIP", 0, 0, 0, 0, 26, 512, 10},    // 142
    {"MMFIRE    ", "Fire Panel Voice Evac", 0, 0, 0, 0, 26, 512, 10},            // 143
    {"MMFIRECCI ", "Fire Panel Input Contact SIP", 0, 0, 0, 0, 0, 1, 5},         // 144
    {"MMPC      ", "Lumicaster", 0, 0, 0, 0, 26, 512, 2},                        // 145
    {"MMVANTREL ", "Lumicaster Ticker", 0, 0, 0, 0, 26, 512, 2},                 // 146
    {"MMPCMOBILE", "Lumicaster Mobile", 0, 0, 0, 0, 26, 512, 2},                 // 147
    {" MPCTVC   ", " Lumicaster TVC", 0, 0, 0, 0, 26, 512, 2},                   // 148
    {" MPVIRTUAL", " Lumicaster Virtual", 0, 0, 0, 0, 26, 512, 0},               // 149
    {"MMKEYPAD  ", "Lumicaster Control KeyPad", 0, 0, 0, 0, 26, 512, 0},         // 150
    {"STREAMAUDS", "Audio Streaming Device SIP", 0, 0, 0, 0, 26, 512, 25},       // 151
    {"STREAMAUD ", "Audio Streaming Device", 0, 0, 0, 0, 26, 512, 25},           // 152
    {"PUSH INBOX", "Pushed Inbox", 0, 0, 0, 0, 0, 512, 0},                       // 153
    {"BROWSSIGNF", "Browser Sign", 0, 0, 0, 0, 30, 512, 0},                      // 154
    {"BROWSSIGNT", "Browser Sign Ticker", 0, 0, 0, 0, 30, 512, 0},               // 155
    {"OPERATOR C", "Operator Console", 0, 0, 0, 0, 0, 0, 0},                     // 156
    {"ACU       ", "Autonomous Control Unit", 0, 0, 0, 0, 26, 0, 16},            // 157
    {"CCU       ", "Central Control Unit", 0, 0, 0, 0, 26, 0, 16},               // 158
    {"SECONDARY ", "Secondary Server", 0, 0, 0, 0, 0, 0, 37},                    // 159
    {"ADC       ", "Autonomous Door Controller", 0, 0, 0, 0, 0, 0, 35},          // 160
    {"SCHLM SFTP", "School Messenger SFTP", 0, 0, 0, 0, 0, 512, 38},             // 161
    {"ALCATRAZ  ", "Alcatraz Device", 0, 0, 0, 0, 0, 0, 34},                     // 162
    {"NURSE CALL", "Nurse Call Button", 0, 0, 0, 0, 0, 0, 24},                   // 163
    {"PULL STATN", "Pull Station", 0, 0, 0, 0, 0, 0, 3},                         // 164
    {"DUCT  DETC", "Duct Detector", 0, 0, 0, 0, 0, 0, 3},                        // 165
    {"HEAT  DETC", "Heat Detector", 0, 0, 0, 0, 0, 0, 3},                        // 166
    {"SMOKE DETC", "Smoke Detector", 0, 0, 0, 0, 0, 0, 3},                       // 167
    {"SUPER DETC", "Supervisory Detector", 0, 0, 0, 0, 0, 0, 3},                 // 168
    {"TAMPE DETC", "Tamper Detector", 0, 0, 0, 0, 0, 0, 3},                      // 169
    {"MOTN  DETC", "Motion Detector", 0, 0, 0, 0, 0, 0, 3},                      // 170
    {"DOOR OPEN ", "Door Open", 0, 0, 0, 0, 0, 0, 3},                            // 171
    {"WATER FLOW", "Water Flow", 0, 0, 0, 0, 0, 0, 3},                           // 172
    {"BELL      ", "Bell", 0, 0, 0, 0, 0, 0, 3},                                 // 173
    {"DOOR HOLD ", "Door Holder", 0, 0, 0, 0, 0, 0, 3},                          // 174
    {"FAN       ", "Fan", 0, 0, 0, 0, 0, 0, 3},                                  // 175
    {"HORN      ", "Horn", 0, 0, 0, 0, 0, 0, 3},                                 // 176
    {"HORN STRB ", "Horn Strobe", 0, 0, 0, 0, 0, 0, 3},                          // 177
    {"RELAY INPT", "Relay Input", 0, 0, 0, 0, 0, 0, 3},                          // 178
    {"RELAY OUT ", "Relay Output", 0, 0, 0, 0, 0, 0, 3},                         // 179
    {"SPEAKER   ", "Speaker", 0, 0, 0, 0, 0, 0, 3},                              // 180
    {"STROBE    ", "Strobe", 0, 0, 0, 0, 0, 0, 3},                               // 181
    {"SPKR STRB ", "Speaker Strobe", 0, 0, 0, 0, 0, 0, 3},                       // 182
    {"CO DETECT ", "CO Detector", 0, 0, 0, 0, 0, 0, 3},                          // 183
    {"AGGRESSION", "Aggression Detector", 0, 0, 0, 0, 0, 0, 3},                  // 184
    {"GLASSBREAK", "Glass Break Detector", 0, 0, 0, 0, 0, 0, 3},                 // 185
    {"FIRE EXTIN", "Fire Extinguisher", 0, 0, 0, 0, 0, 0, 3},                    // 186
    {"AED       ", "AED", 0, 0, 0, 0, 0, 0, 3},                                  // 187
    {"FIRST AID ", "First Aid", 0, 0, 0, 0, 0, 0, 3},                            // 188
    {"GAS       ", "Gas", 0, 0, 0, 0, 0, 0, 3},                                  // 189
    {"WATER     ", "Water", 0, 0, 0, 0, 0, 0, 3},                                // 190
    {"ELECTRICAL", "Electrical", 0, 0, 0, 0, 0, 0, 3},                           // 191
    {"KEYBOX    ", "Key Box", 0, 0, 0, 0, 0, 0, 3},                              // 192
    {"ZEROEYESL ", "ZeroEyes Location", 0, 0, 0, 0, 0, 0, 42},                   // 193
    {"ZEROEYES  ", "ZeroEyes", 0, 0, 0, 0, 0, 0, 42},                            // 194
    {"SHOOT DET ", "Shooter Detector", 0, 0, 0, 0, 0, 0, 3},                     // 195
    {"EAGL DET  ", "EAGL Detector", 0, 0, 0, 0, 0, 0, 3},                        // 196
    {"UNDEFINED ", "Undefined", 0, 0, 0, 0, 0, 0, 0},                            // 197
    {"SOUNDCARD ", "Sound Card", 0, 0, 0, 0, 0, 0, 0},                           // 198
    {"VOICE PORT", "Voice Port", 0, 0, 0, 0, 0, 0, 8},                           // 199
    {"VOICEINOUT", "Voice Port In & Out", 0, 0, 0, 0, 0, 0, 8},                  // 200
    {"VOICE SERV", "Voice Server", 0, 0, 0, 0, 0, 0, 0},                         // 201
    {"VMAIL PAGE", "Voice Mail Page", 0, 0, 0, 0, 0, 0, 0},                      // 202
    {"INTERCOM  ", "Intercom System", 0, 0, 0, 0, 16, 0, 0},                     // 203
    {"DIRECTLINE", "Direct Line", 0, 0, 0, 0, 16, 0, 0},                         // 204
    {"IAXY IP   ", "IAX2 IP Phone", 0, 0, 0, 0, 16, 0, 0},                       // 205
    {"CISCO IP  ", "Cisco IP Phone", 0, 0, 0, 0, 16, 0, 9},                      // 206
    {"SIP IP    ", "SIP IP Phone", 0, 0, 0, 0, 16, 0, 9},                        // 207
    {"VSIP IP   ", "Video SIP IP Phone", 0, 0, 0, 0, 16, 0, 9},                  // 208
    {"PHO GROUP ", "Phone Group", 0, 0, 0, 0, 0, 512, 0},                        // 209
    {"DAH TRUNK ", "DAHDI Trunk   ", 0, 0, 0, 0, 16, 0, 0},                      // 210
    {"SIP TRUNK ", "SIP Trunk   ", 0, 0, 0, 0, 16, 0, 8},                        // 211
    {"IAX2 TRUNK", "IAX2 Trunk  ", 0, 0, 0, 0, 16, 0, 0},                        // 212
    {"H323 TRUNK", "H323 Trunk  ", 0, 0, 0, 0, 16, 0, 0},                        // 213
    {"AIPHONECCI", "Aiphone Closure In", 0, 0, 0, 0, 0, 1, 5},                   // 214
    {"AIPHONECCO", "Aiphone Closure Out", 0, 0, 0, 0, 0, 1, 5},                  // 215
    {"WIRED CC  ", "Contact Closure In 232IOEXT", 0, 0, 0, 0, 0, 1, 5},          // 216
    {"WIRED CC O", "Contact Closure Out 232IOEXT", 0, 0, 0, 0, 0, 1, 5},         // 217
    {"WIRED DR I", "Digital Relay In 232DRIO", 0, 0, 0, 0, 0, 1, 5},             // 218
    {"WIRED DR  ", "Digital Relay Out 232DRIO", 0, 0, 0, 0, 0, 1, 5},            // 219
    {"DR IBOOT  ", "IBoot", 0, 0, 0, 0, 0, 1, 5},                                // 220
    {"DR IPIO2 I", "Contact Relay In IPIO2", 0, 0, 0, 0, 0, 1, 5},               // 221
    {"DR IPIO2 T", "Contact Relay In Toggle IPIO2", 0, 0, 0, 0, 0, 1, 5},        // 222
    {"DR IPIO2 O", "Contact Relay Out IPIO2", 0, 0, 0, 0, 0, 1, 5},              // 223
    {"DR IPIO8 I", "Contact Relay In IPIO8", 0, 0, 0, 0, 0, 1, 5},               // 224
    {"DR IPIO8 T", "Contact Relay In Toggle IPIO8", 0, 0, 0, 0, 0, 1, 5},        // 225
    {"DR IPIO8 O", "Contact Relay Out IPIO8", 0, 0, 0, 0, 0, 1, 5},              // 226
    {"DR IPIO16I", "Contact Relay In IPIO16", 0, 0, 0, 0, 0, 1, 5},              // 227
    {"DR IPIO16T", "Contact Relay In Toggle IPIO16", 0, 0, 0, 0, 0, 1, 5},       // 228
    {"DR IPIO16O", "Contact Relay Out IPIO16", 0, 0, 0, 0, 0, 1, 5},             // 229
    {"DD AVIDACM", "Avigilon Door ACM", 0, 0, 0, 0, 0, 1, 5},                    // 230
    {"DD AVIIACM", "Contact Avigilon In ACM", 0, 0, 0, 0, 0, 1, 5},              // 231
    {"DD AVIOACM", "Contact Avigilon Out ACM", 0, 0, 0, 0, 0, 1, 5},             // 232
    {"DD MOXAIN ", "Contact Digital In Moxa", 0, 0, 0, 0, 0, 1, 5},              // 233
    {"DD MOXAINT", "Contact Digital In Moxa Toggle", 0, 0, 0, 0, 0, 1, 5},       // 234
    {"DD MOXAOUT", "Contact Digital Out Moxa", 0, 0, 0, 0, 0, 1, 5},             // 235
    {"DR MOXAIN ", "Contact Relay In Moxa", 0, 0, 0, 0, 0, 1, 5},                // 236
    {"DR MOXAINT", "Contact Relay In Moxa Toggle", 0, 0, 0, 0, 0, 1, 5},         // 237
    {"DR MOXAOUT", "Contact Relay Out Moxa", 0, 0, 0, 0, 0, 1, 5},               // 238
    {"WIRED CC M", "Mobile Radio Control", 0, 0, 0, 0, 0, 1, 5},                 // 239
    {"SOUND 6701", "Sound Meter MS6701", 0, 0, 0, 0, 0, 0, 0},                   // 240
    {"SOUND IPS ", "Sound Meter IPSpeaker", 0, 0, 0, 0, 0, 0, 15},               // 241
    {"BACNET    ", "BACnet Server", 0, 0, 0, 0, 0, 0, 39},                       // 242
    {"BACNET AI ", "BACnet Analog Input", 0, 0, 0, 0, 0, 0, 39},                 // 243
    {"BACNET AO ", "BACnet Analog Output", 0, 0, 0, 0, 0, 0, 39},                // 244
    {"BACNET AV ", "BACnet Analog Value", 0, 0, 0, 0, 0, 0, 39},                 // 245
    {"BACNET BI ", "BACnet Binary Input", 0, 0, 0, 0, 0, 0, 39},                 // 246
    {"BACNET BO ", "BACnet Binary Output", 0, 0, 0, 0, 0, 0, 39},                // 247
    {"BACNET BV ", "BACnet Binary Value", 0, 0, 0, 0, 0, 0, 39},                 // 248
    {"BACNET LSP", "BACnet Life Safety Point", 0, 0, 0, 0, 0, 0, 39},            // 249
    {"BACNET MSI", "BACnet Multi-State Input", 0, 0, 0, 0, 0, 0, 39},            // 250
    {"BACNET MSO", "BACnet Multi-State Output", 0, 0, 0, 0, 0, 0, 39},           // 251
    {"BACNET MSV", "BACnet Multi-State Value", 0, 0, 0, 0, 0, 0, 39},            // 252
    {"MUTUALINK ", "Mutualink", 0, 0, 0, 0, 26, 512, 0},                         // 253
    {"RAPIDRESP ", "Rapid Response", 0, 0, 0, 0, 26, 512, 36},                   // 254
    {"IDCARD IN ", "IDenticard In", 0, 0, 0, 0, 0, 0, 28},                       // 255
    {"IDCARD OUT", "IDenticard Out", 0, 0, 0, 0, 0, 0, 28},                      // 256
    {"EMAIL IN B", "Email Input Body", 0, 0, 0, 0, 0, 0, 22},                    // 257
    {"EMAIL IN S", "Email Input Subject", 0, 0, 0, 0, 0, 0, 22},                 // 258
    {"XML       ", "XML Input", 0, 0, 0, 0, 0, 0, 23},                           // 259
    {"RS232TOCSV", "RS232 to CSV Convert", 0, 0, 0, 0, 0, 0, 0},                 // 260
    {"RS232 IN  ", "RS232 Input", 0, 0, 0, 0, 0, 0, 20},                         // 261
    {"RS232 IN H", "RS232 Input HW/Flow", 0, 0, 0, 0, 0, 0, 20},                 // 262
    {"FIREP IN  ", "Fire Panel Input", 0, 0, 0, 0, 0, 0, 20},                    // 263
    {"FIREP IN H", "Fire Panel Input HW/Flow", 0, 0, 0, 0, 0, 0, 20},            // 264
    {" S232 OUT ", "Ascii Sign", 0, 0, 0, 0, 0, 0, 0},                           // 265
    {" S232 OUTH", "Ascii Sign HW/Flow", 0, 0, 0, 0, 0, 0, 0},                   // 266
    {"PRINT OUT ", "Line Printer Out", 0, 0, 0, 0, 0, 0, 0},                     // 267
    {"PRINT OUTH", "Line Printer Out HW/Flow", 0, 0, 0, 0, 0, 0, 0},             // 268
    {"WYSE60    ", "Wyse 60 Term", 0, 0, 0, 0, 0, 0, 0},                         // 269
    {"EXTN STROB", "External Strobe", 0, 0, 0, 0, 0, 0, 0},                      // 270
    {"ALW QUENAT", "Allow QUENAT", 0, 0, 0, 0, 0, 0, 0},                         // 271
    {"STR DAT CL", "Streaming Data Client", 0, 0, 0, 0, 0, 0, 0},                // 272
    {"STR NEW CL", "Streaming News Client", 0, 0, 0, 0, 0, 0, 0},                // 273
    {"SMDR IN   ", "SMDR Input", 0, 0, 0, 0, 0, 0, 0},                           // 274
    {"IP RANGE  ", "IP Range Group", 0, 0, 0, 0, 0, 0, 12},                      // 275
    {"TEXT MATCH", "Text Match Group", 0, 0, 0, 0, 0, 0, 18},                    // 276
    {"DOOR MATCH", "Door Match Group", 0, 0, 0, 0, 0, 0, 40},                    // 277
    {" OOR FILT ", "Door Match Filter", 0, 0, 0, 0, 0, 0, 41},                   // 278
    {"SHOOTER DT", "Shooter Detection Systems", 0, 0, 0, 0, 0, 0, 20},           // 279
    {"SONITOR   ", "Sonitor", 0, 0, 0, 0, 0, 0, 27},                             // 280
    {"SONITORLT ", "Sonitor Location Transmitter", 0, 0, 0, 0, 0, 0, 27},        // 281
    {"SONITORTAG", "Sonitor Tag", 0, 0, 0, 0, 0, 0, 27},                         // 282
    {"HBRECEIVER", "Hallbeck Receiver", 0, 0, 0, 0, 0, 0, 29},                   // 283
    {"HBSMARTTAG", "Hallbeck Smart Tag", 0, 0, 0, 0, 0, 0, 29},                  // 284
    {"TGSA      ", "Trinity Sound Tech Receiver", 0, 0, 0, 0, 0, 0, 30},         // 285
    {"TGSASENSOR", "Trinity Sound Tech Sensor", 0, 0, 0, 0, 0, 0, 30},           // 286
    {"OMNILERTR ", "Omnilert Receiver", 0, 0, 0, 0, 0, 0, 31},                   // 287
    {"OMNILERTS ", "Omnilert Sensor", 0, 0, 0, 0, 0, 0, 31},                     // 288
    {"SOUNDINTEL", "Sound Intelligence", 0, 0, 0, 0, 0, 0, 20},                  // 289
    {" EMOTE APL", "Remote Appliance", 0, 0, 0, 0, 0, 0, 19},                    // 290
    {"          ", "Pager Start", 0, 0, 0, 0, 0, 0, 0},                          // 291
    {"JTECH TRN ", "JTech Trans", 0, 0, 0, 0, 0, 0, 0},                          // 292
    {"MOTOR TRNS", "TAP Terminal Single", 0, 0, 0, 0, 0, 0, 0},                  // 293
    {"MOTOR TRNM", "TAP Terminal Multiple", 0, 0, 0, 0, 0, 0, 0},                // 294
    {"POCSAG TRN", "POCSAG Trans", 0, 0, 0, 0, 0, 0, 0},                         // 295
    {"TNPP      ", "TNPP Trans", 0, 0, 0, 0, 0, 0, 0},                           // 296
    {"          ", "tran      ", 0, 0, 0, 0, 0, 0, 0},                           // 297
    {"          ", "Sign End", 0, 0, 0, 0, 0, 0, 0},                             // 298
    {"MOBILE APP", "Mobile App", 0, 0, 0, 0, 0, 0, 7},                           // 299
    {"PAGER     ", "Vibrating Pager", 0, 0, 0, 0, 0, 0, 0},                      // 300
    {"DPAGER    ", "Numeric Pager", 0, 0, 0, 0, 0, 0, 7},                        // 301
    {"APAGER    ", "Alpha Pager", 0, 0, 0, 0, 0, 350, 7},                        // 302
    {"DSKYPAGE  ", "Numeric Skytel", 0, 0, 0, 0, 0, 0, 7},                       // 303
    {"ASKYPAGE  ", "Alpha Skytel", 0, 0, 0, 0, 0, 0, 7},                         // 304
    {"SPRTPCSPAG", "Sprint PCS Pager", 0, 0, 0, 0, 0, 350, 7},                   // 305
    {"MEMOEXPRES", "MemoExpress", 0, 0, 0, 0, 0, 120, 7},                        // 306
    {"TEXT PHONE", "Text IP Phone", 0, 0, 0, 0, 0, 350, 7},                      // 307
    {"SMS MSG   ", "SMS", 0, 0, 0, 0, 0, 350, 7},                                // 308
    {"SHORETEL  ", "Shoretel Rest Notification", 0, 0, 0, 0, 0, 350, 7},         // 309
    {"SORENSON  ", "Sorenson Rest Notification", 0, 0, 0, 0, 0, 350, 7},         // 310
    {"VOCERA BDG", "Vocera Badge", 0, 0, 0, 0, 0, 350, 7},                       // 311
    {"CELL TEXT ", "Cell Phone Text Msg", 0, 0, 0, 0, 0, 350, 7},                // 312
    {"TWITTER   ", "Twitter", 0, 0, 0, 0, 0, 350, 0},                            // 313
    {"VIRTL PAGE", "Virtual Pager", 0, 0, 0, 0, 0, 350, 0},                      // 314
    {"DIAL OUT  ", "Modem TAP Out", 0, 0, 0, 0, 0, 0, 0},                        // 315
    {"TAP MODEM ", "TAP IN Modem", 0, 0, 0, 0, 0, 0, 0},                         // 316
    {"TAP DIRECT", "TAP IN Direct", 0, 0, 0, 0, 0, 0, 0},                        // 317
    {"SNPP IN   ", "SNPP Incoming", 0, 0, 0, 0, 0, 0, 0},                        // 318
    {"          ", "Pager End", 0, 0, 0, 0, 0, 0, 0},                            // 319
    {"          ", "Button Start", 0, 0, 0, 0, 0, 0, 0},                         // 320
    {"ECHOS RECV", "Wireless EchoStream Monitor", 0, 0, 0, 0, 0, 0, 33},         // 321
    {"ECHOS 4080", "Wireless EchoStream Monitor EN4080", 0, 0, 0, 0, 0, 0, 33},  // 322
    {"ECHOS 6040", "Wireless EchoStream Monitor EN6040", 0, 0, 0, 0, 0, 0, 33},  // 323
    {"ECHOS 6080", "Wireless EchoStream Monitor EN6080", 0, 0, 0, 0, 0, 0, 33},  // 324
    {"FA403 RECV", "Wireless Button Monitor", 0, 0, 0, 0, 0, 0, 0},              // 325
    {"FA536 LOC ", "Wireless Button Locator", 0, 0, 0, 0, 0, 0, 0},              // 326
    {"BUTTON 1  ", "Wireless 1 Button", 0, 0, 0, 0, 0, 1, 32},                   // 327
    {"BUTTON 2  ", "Wireless 2 Button", 0, 0, 0, 0, 0, 2, 32},                   // 328
    {"BUTTON 3  ", "Wireless 3 Button (dual press)", 0, 0, 0, 0, 0, 3, 32},      // 329
    {"BUTTON 4  ", "Wireless 4 Button", 0, 0, 0, 0, 0, 4, 32},                   // 330
    {"BUTTON CC ", "Wireless Contact Close", 0, 0, 0, 0, 0, 2, 32},              // 331
    {"BUTTON DS ", "Wireless Door Sensor", 0, 0, 0, 0, 0, 2, 32},                // 332
    {"BUTTON GB ", "Wireless Glass Break Sensor", 0, 0, 0, 0, 0, 2, 32},         // 333
    {"EN1722    ", "Wireless Temp Humidity Sensor", 0, 0, 0, 0, 0, 4, 32},       // 334
    {"EN1752    ", "Wireless Temp Sensor", 0, 0, 0, 0, 0, 4, 32},                // 335
    {"          ", "Button End", 0, 0, 0, 0, 0, 0, 0},                           // 336
    {"PPP DIALIN", "PPP Dial In", 0, 0, 0, 0, 0, 0, 0},                          // 337
    {"BETA--TEST", "BetaBrite Test", 7, 0, 8, 8192, 266, 256, 0},                // 338
    {"COLOR-CELL", "Color Cell", 0, 0, 0, 0, 10, 512, 0},                        // 339
    {"", "", 0, 0, 0, 0, 0, 0, 0},                                               // 340
    {"LG COM0   ", "LG COM0", 0, 0, 0, 0, 0, 0, 0},                              // 341
    {"LG COM1   ", "LG COM1", 0, 0, 0, 0, 0, 0, 0},                              // 342
    {"NEC COM0  ", "NEC COM0", 0, 0, 0, 0, 0, 0, 0},                             // 343
    {"NEC COM1  ", "NEC COM1", 0, 0, 0, 0, 0, 0, 0},                             // 344
    {"AVCP COM0 ", "AVER CP COM0", 0, 0, 0, 0, 0, 0, 0},                         // 345
    {"AVCP COM1 ", "AVER CP COM1", 0, 0, 0, 0, 0, 0, 0},                         // 346
    {"AVCP3COM0 ", "AVER CP3 COM0", 0, 0, 0, 0, 0, 0, 0},                        // 347
    {"AVCP3COM1 ", "AVER CP3 COM1", 0, 0, 0, 0, 0, 0, 0},                        // 348
    {"SONY COM0 ", "SONY COM0", 0, 0, 0, 0, 0, 0, 0},                            // 349
    {"SONY COM1 ", "SONY COM1", 0, 0, 0, 0, 0, 0, 0},                            // 350
    {"SHARP COM0", "Sharp COM0", 0, 0, 0, 0, 0, 0, 0},                           // 351
    {"SHARP COM1", "Sharp COM1", 0, 0, 0, 0, 0, 0, 0},                           // 352
    {"EPSON COM0", "EPSON COM0", 0, 0, 0, 0, 0, 0, 0},                           // 353
    {"EPSON COM1", "EPSON COM1", 0, 0, 0, 0, 0, 0, 0},                           // 354
    {"SAMSU COM0", "SAMSUNG COM0", 0, 0, 0, 0, 0, 0, 0},                         // 355
    {"SAMSU COM1", "SAMSUNG COM1", 0, 0, 0, 0, 0, 0, 0},                         // 356
    {"CLEAR COM0", "ClearTouch COM0", 0, 0, 0, 0, 0, 0, 0},                      // 357
    {"CLEAR COM1", "ClearTouch COM1", 0, 0, 0, 0, 0, 0, 0},                      // 358
    {"CLEVE COM0", "Clevertouch COM0", 0, 0, 0, 0, 0, 0, 0},                     // 359
    {"CLEVE COM1", "Clevertouch COM1", 0, 0, 0, 0, 0, 0, 0},                     // 360
    {"CLEVI COM0", "Clevertouch Impact COM0", 0, 0, 0, 0, 0, 0, 0},              // 361
    {"CLEVI COM1", "Clevertouch Impact COM1", 0, 0, 0, 0, 0, 0, 0},              // 362
    {"SMART COM0", "SMARTBOARD COM0", 0, 0, 0, 0, 0, 0, 0},                      // 363
    {"SMART COM1", "SMARTBOARD COM1", 0, 0, 0, 0, 0, 0, 0},                      // 364
    {"PROME COM0", "PROMETHEAN COM0", 0, 0, 0, 0, 0, 0, 0},                      // 365
    {"PROME COM1", "PROMETHEAN COM1", 0, 0, 0, 0, 0, 0, 0},                      // 366
    {"SUNBR COM0", "SUNBRIGHT COM0", 0, 0, 0, 0, 0, 0, 0},                       // 367
    {"SUNBR COM1", "SUNBRIGHT COM1", 0, 0, 0, 0, 0, 0, 0},                       // 368
    {"PELCO COM0", "PELCO COM0", 0, 0, 0, 0, 0, 0, 0},                           // 369
    {"PELCO COM1", "PELCO COM1", 0, 0, 0, 0, 0, 0, 0},                           // 370
    {"PLANA COM0", "PLANAR COM0", 0, 0, 0, 0, 0, 0, 0},                          // 371
    {"PLANA COM1", "PLANAR COM1", 0, 0, 0, 0, 0, 0, 0},                          // 372
    {"NEWLI COM0", "New Line COM0", 0, 0, 0, 0, 0, 0, 0},                        // 373
    {"NEWLI COM1", "New Line COM1", 0, 0, 0, 0, 0, 0, 0},                        // 374
    {"CEC COM0  ", "CEC COM0", 0, 0, 0, 0, 0, 0, 0},                             // 375
    {"CEC COM1  ", "CEC COM1", 0, 0, 0, 0, 0, 0, 0},                             // 376
    {"VIE COM0  ", "VIEWSONIC COM0", 0, 0, 0, 0, 0, 0, 0},                       // 377
    {"VIE COM1  ", "VIEWSONIC COM1", 0, 0, 0, 0, 0, 0, 0},                       // 378
    {"RS232 COM0", "RS322 COM0", 0, 0, 0, 0, 0, 0, 0},                           // 379
    {"RS232 COM1", "RS322 COM1", 0, 0, 0, 0, 0, 0, 0},                           // 380
    {"FORKED PID", "Forked PID", 0, 0, 0, 0, 0, 512, 0},                         // 381
    {"LIST OFF  ", "List All OFF", 0, 0, 0, 0, 0, 512, 0},                       // 382
    {"LIST DECOM", "List All Decommissioned", 0, 0, 0, 0, 0, 512, 0},            // 383
    {"CONTACT IN", "Contact Input", 0, 0, 0, 0, 0, 512, 0},                      // 384
    {"CONTACT OU", "Contact Out", 0, 0, 0, 0, 0, 512, 0},                        // 385
    {"TAP BRIDGE", "Tap Bridge", 0, 0, 0, 0, 0, 512, 0},                         // 386
};
