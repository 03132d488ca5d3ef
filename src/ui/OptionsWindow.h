// TFormOptions: the options dialog. Each row of the settings table has one control here, named
// like the setting and tagged with 8 plus the row's index; the dialog moves values between
// those controls and a SettingsRecord by walking the table. It edits its controls only: the
// host's record changes at Apply or OK, and while the controls differ from it the Apply
// caption is red and bold.
#pragma once

#include "settings/SettingsRecord.h"

#include <QWidget>

#include <array>
#include <cstdint>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace zefrin {

class OptionsHost;
class RadioGroup;
class SettingsStore;
struct SettingRow;

// The tag of the first settings control; the control of row i carries SettingTagBase + i.
inline constexpr int SettingTagBase = 8;

class OptionsWindow : public QWidget
{
    Q_OBJECT
  public:
    // Builds the pages, places the window where the store last saw it (the store may be null:
    // then nothing is restored or saved) and takes the host's aggressivity as the last one
    // applied.
    OptionsWindow(OptionsHost& host, SettingsStore* store);
    // Saves the window's position into the store.
    ~OptionsWindow() override;

    // Puts a record into the controls. Their dependent rules follow (the ID3 inputs, the sticky
    // preview box, the dialog's colour); the page on top keeps its place.
    void ShowSettings(const SettingsRecord& record);
    // The record the controls show.
    SettingsRecord CollectSettings() const;
    // The pending-change indicator: the Apply caption is red and bold while the controls show
    // another record than the host's, black and regular otherwise. Nothing while the controls
    // are being loaded.
    void CheckControlChange();

    // True while the controls hold a loaded record (from the first show on).
    bool SettingsLoaded() const { return m_settingsLoaded; }

    void ButtonResetDefaultsClick();
    void ButtonApplyClick();
    // False when the host could not apply the record now; the edits stay pending.
    bool ApplyControls();
    void ButtonOKClick();
    void ButtonCancelClick();

  protected:
    void showEvent(QShowEvent* event) override;
    // Enter is OK, Esc is Cancel.
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* BuildFilePage();
    QWidget* BuildAdvancedPage();
    QWidget* BuildSilencePage();
    QWidget* BuildSilence2Page();
    QWidget* BuildVolumePage();
    QWidget* BuildPreviewPage();
    QWidget* BuildId3Page();
    QWidget* BuildCuePage();
    QWidget* BuildButtons();
    void TagSettingsControls();
    void HookChangeNotification();

    void ShowSetting(const SettingRow& row, const SettingsRecord& record);
    void CollectSetting(const SettingRow& row, SettingsRecord& record) const;
    // Before a radio group of the page on top is set, the focus goes to the page, so that it
    // does not stay on a button about to be deselected.
    void LeaveRadioGroup(QWidget* group);

    void SetFormColor(int32_t colorClassicTheme);
    void RepaintPageControl();
    void CheckBox_ColorClassicThemeClick();
    void RadioButtonID3Click();
    // The rule of one ID3 update box: its input is enabled while the box is enabled and not
    // unchecked, with the window's background when enabled and the button face when not.
    void CheckBoxID3UpdateClick(int which);
    void RadioGroupPreviewModeClick();
    void ButtonLanguageClick();

    OptionsHost& m_host;
    SettingsStore* m_store;
    bool m_settingsLoaded = false;

    QTabWidget* m_pageControl = nullptr;
    QWidget* m_id3Page = nullptr;
    QPushButton* m_buttonApply = nullptr;
    QPushButton* m_buttonOK = nullptr;
    QPushButton* m_buttonCancel = nullptr;
    QPushButton* m_buttonLanguage = nullptr;
    QCheckBox* m_colorClassicTheme = nullptr;
    RadioGroup* m_previewMode = nullptr;
    QCheckBox* m_stickyPreviewButtons = nullptr;
    QComboBox* m_genre = nullptr;
    // RadioButtonID3Remove, RadioButtonID3Keep, RadioButtonID3recreate: the ID3v1 code's values.
    std::array<QRadioButton*, 3> m_id3Buttons{};
    // The update boxes and their inputs, track, artist, album, year, genre, comment.
    std::array<QCheckBox*, 6> m_id3Boxes{};
    std::array<QWidget*, 6> m_id3Inputs{};
};

} // namespace zefrin
