// Resource and control ids of the add-in's dialogs and menus, shared by the resource scripts and the code.
// Only #define lines of the form "#define NAME NUMBER": the resource compiler reads this file, and so does the
// script that turns the dialog scripts into the tables of the headless view.
#ifndef VELTRANA_RESOURCES_DIALOG_IDS_H
#define VELTRANA_RESOURCES_DIALOG_IDS_H

// Buttons every dialog shares.
#define IDC_OK 1
#define IDC_CANCEL 2
#define IDC_LABEL -1

// Dialog 134 "Setup Veltrana Server" and its menu 138.
#define IDD_SERVER_SETUP 134
#define IDR_SERVER_MENU 138
#define IDC_SERVER_LIST 1032
#define IDC_ADD_SERVER 1037
#define IDC_TEST_SERVER 1047
#define IDC_UPDATE_CODE 1049
#define IDC_CODE_VERSION 1048
#define IDC_CLEAR_CACHE 1014
#define IDC_EFFECTIVENESS 1033
#define IDC_RECORD_TRACE 1045
#define IDC_DISABLE_CACHING 1077
#define IDC_DISABLE_LOCAL_MACHINES 1080
#define IDC_CACHE_FOLDER 1090
#define IDC_CACHE_FOLDER_BROWSE 1091
#define IDC_MAXIMUM_USAGE 1092
#define IDC_SHOW_STATS 1095
#define IDC_PERFORMANCE_OPTIONS 1096
#define IDM_SET_DEFAULT_SERVER 32772
#define IDM_SCAN_FOR_UPDATES 32788
#define IDM_TEST_CONNECTIVITY 32787
#define IDM_RESET_SERVER 32774
#define IDM_EDIT_SERVER 32773
#define IDM_REMOVE_SERVER 32771

// Dialog 139 "Define Server".
#define IDD_SERVER_DEFINE 139
#define IDC_SERVER_ADDRESS 1038
#define IDC_SERVER_DESCRIPTION 1039
#define IDC_SERVER_USERNAME 1078
#define IDC_SERVER_PASSWORD 1079
#define IDC_FOUND_COMMENTS 1076
#define IDC_FOUND_SERVERS 1032
#define IDC_FOUND_SERVERS_LABEL 1060
#define IDC_SEARCH_AGAIN 1061

// Dialog 160 "Scanning......".
#define IDD_STATUS 160
#define IDC_STATUS_PROGRESS 1033
#define IDC_STATUS_TEXT 1073

// Dialog 172 "Performance Options".
#define IDD_PERFORMANCE_OPTIONS 172
#define IDC_ENABLE_LOCAL_PROCESSING 1097
#define IDC_USE_LOCAL_DISK 1099
#define IDC_SEND_USAGE 1098
#define IDC_IGNORE_SERVER_OVERRIDES 1100

#endif
