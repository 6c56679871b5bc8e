// The window's panels, and the widgets each shows. The window makes the panels and hands
// each this table, through which a panel reaches the others once all are made.
#pragma once

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QWidget;

namespace mezzanine {

class AddressField;
class ChoicesPanel;
class Conversion;
class Frame;
class Job;
class JobPanel;
class JobReport;
class KeptQueue;
class LooksPanel;
class LinkLabel;
class Look;
class OutputFolder;
class PresetsMenu;
class ProbeQueue;
class QueuePanel;
class RowActions;
class SourcesModel;
class ToggleSwitch;
class WatchPanel;
struct DesktopHooks;

struct Panels {
    QWidget* master = nullptr;
    DesktopHooks* hooks = nullptr;
    Frame* frame = nullptr;              // the scroll area, the two sides, the footer
    Look* look = nullptr;                // the colours and the appearance switch
    QueuePanel* queue = nullptr;         // the list of sources
    RowActions* rows = nullptr;          // what can be done with the selected rows
    KeptQueue* kept = nullptr;           // the list kept in the state directory
    AddressField* address = nullptr;     // the URL field
    ChoicesPanel* choices = nullptr;     // what is made, and how
    PresetsMenu* presets = nullptr;      // the choices kept under a name
    LooksPanel* picture = nullptr;       // "Video and Sound…": LUTs, burnt-in text
    OutputFolder* output = nullptr;      // where it goes
    WatchPanel* watch = nullptr;         // "Watch a Folder…"
    JobPanel* job = nullptr;             // Convert, Pause, Cancel, the bar and the status line
    Conversion* conversion = nullptr;    // the running job
    JobReport* report = nullptr;         // what the rows, the bar and the messages tell of it
};

// Each panel's widgets, for the window's arrangement and for the tests and benchmarks that
// drive the window as a person would.
struct FrameParts {
    QWidget* master;
    QScrollArea* scroll_area;
    QFrame* footer_frame;
    QLabel* nickname_label;
    LinkLabel* gitea_link;
};

struct QueueParts {
    ToggleSwitch* mode_switch;
    QLabel* label;
    SourcesModel* sources;
    QListView* sources_view;
    QPushButton* browse_button;
    QPushButton* add_folder_button;
    QPushButton* watch_button;
    QPushButton* clear_finished_button;
    ProbeQueue* probes;
};

struct RowParts {
    QAction* open_action;
    QAction* show_in_folder_action;
    QAction* details_action;
    QAction* set_range_action;
    QAction* convert_again_action;
    QAction* remove_action;
    QAction* cancel_row_action;
    QAction* clear_finished_action;
};

struct AddressParts {
    QLabel* url_label;
    QLineEdit* url_entry;
    QLabel* url_problem_label;
};

struct ChoiceParts {
    QLabel* quality_label;
    QComboBox* quality_menu;
    QLabel* quality_info_label;
    QLabel* cookies_label;
    QComboBox* cookies_menu;
    QLabel* edition_label;
    QComboBox* edition_menu;
    QLabel* make_label;
    QComboBox* make_menu;
    QLabel* codec_label;
    QComboBox* codec_menu;
    QLabel* proxy_label;
    QComboBox* proxy_menu;
    QCheckBox* skip_existing_check;
};

struct PresetParts {
    QPushButton* presets_button;
    QMenu* presets_menu;
    PresetsMenu* presets;
};

struct LooksParts {
    QPushButton* looks_button;
};

struct OutputParts {
    QLabel* output_dir_label;
    QPushButton* output_dir_button;
    QLabel* output_dir_path_label;
};

struct JobParts {
    QLabel* status_label;
    QProgressBar* progress;
    QPushButton* convert_button;
    QPushButton* pause_button;
    QPushButton* cancel_button;
};

}  // namespace mezzanine
