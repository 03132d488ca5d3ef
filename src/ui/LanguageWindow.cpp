/*
 * The language dialog. The combo box lists LanguageEntries, and activating an entry runs
 * ComboBoxLanguageChange. That method looks for the language file in the writable folder, then
 * treats English as built in, then looks among the shipped translations, and otherwise fetches the
 * file through DownloadFile. The file is then loaded into the translator and the choice is stored.
 * showEvent and hideEvent bracket each showing: while English is current, an English template is
 * written on show, and the English file is removed again on hide. m_busy is set for the length of
 * a fetch. Because the download runs a nested event loop, it keeps Escape and further choices from
 * acting during that time.
 */
#include "LanguageWindow.h"

#include "Dialogs.h"
#include "LanguageDownload.h"
#include "Translation.h"
#include "platform/LanguageFile.h"
#include "platform/ProgramPaths.h"
#include "settings/SettingsStore.h"
#include "settings/SettingsTable.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QShowEvent>
#include <QStatusBar>
#include <QVBoxLayout>

#include <exception>
#include <filesystem>
#include <utility>

namespace zefrin {

namespace {

const QString Title = QStringLiteral("Zefrin");
const QString English = QStringLiteral("English");

// The language name plus LanguageFileSuffix gives the file's name, as used in the writable folder,
// the shipped folder and the download address.
QString FileOf(const QString& language)
{
    return language +
           QString::fromLatin1(LanguageFileSuffix.data(), qsizetype(LanguageFileSuffix.size()));
}

// Callers join this folder and file names by plain concatenation, so the folder string must end
// with its separator.
QString WritableFolder()
{
    return QString::fromStdString(WritableProgramFolder());
}

} // namespace

// The combo box and status bar are created here and take the dialog as parent once the layout adds
// them.
LanguageWindow::LanguageWindow(Translator& translator, SettingsStore* store, Dialogs& dialogs)
    : m_translator(translator)
    , m_store(store)
    , m_dialogs(dialogs)
    , m_list(new QComboBox)
    , m_status(new QStatusBar)
{
    setObjectName(QStringLiteral("FormLanguage"));
    setWindowTitle(Title);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);

    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("Select your language:"));
    label->setObjectName(QStringLiteral("LabelSelectLanguage"));
    layout->addWidget(label);

    m_list->setObjectName(QStringLiteral("ComboBoxLanguage"));
    m_list->setMaxVisibleItems(20);
    for (const char* entry : LanguageEntries)
        m_list->addItem(QString::fromLatin1(entry));
    // Nothing is selected until showEvent selects the current language.
    m_list->setCurrentIndex(-1);
    // A choice of the user, even of the entry already selected; selecting by program is none.
    connect(m_list, &QComboBox::activated, this,
            [this](int index) { ComboBoxLanguageChange(index); });
    layout->addWidget(m_list);

    m_status->setObjectName(QStringLiteral("StatusBar"));
    m_status->setSizeGripEnabled(false);
    layout->addWidget(m_status);
    // SetFixedSize makes the window's size follow its contents and keeps the user from resizing
    // it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    adjustSize();
}

QString LanguageWindow::DownloadFolderUrl() const
{
    const std::string stored = m_store != nullptr
                                   ? m_store->ReadString(SettingsSection, LanguageDownloadSetting,
                                                         DefaultLanguageDownloadUrl)
                                   : std::string(DefaultLanguageDownloadUrl);
    QString folder = QString::fromStdString(stored).trimmed();
    if (folder.isEmpty())
        folder = QString::fromLatin1(DefaultLanguageDownloadUrl);
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

void LanguageWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for example on restore from minimised.
    // Only shows requested by the program rewrite the template and reselect.
    if (event->spontaneous())
        return;
    if (m_translator.CurrentLanguage() == "English") {
        try {
            m_translator.WriteEnglishTemplate();
            m_wroteTemplate = true;
        } catch (const std::exception& error) {
            // A failed template write is reported, but the dialog still opens, with
            // m_wroteTemplate left false.
            ShowError(m_dialogs, this, error.what());
        }
    }
    SelectCurrentLanguage();
    // The window is centred on its screen's available area at every requested show.
    if (QScreen* screen = this->screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void LanguageWindow::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // std::exchange clears the flag at every requested hide. The English file is deleted when this
    // showing wrote the template, or when English is current at the moment of hiding, even if the
    // template was not written this time.
    if (event->spontaneous() ||
        (!std::exchange(m_wroteTemplate, false) && m_translator.CurrentLanguage() != "English"))
        return;
    std::error_code ignored;
    std::filesystem::remove((WritableFolder() + FileOf(English)).toStdString(), ignored);
}

void LanguageWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Escape is swallowed during a fetch, because closing would tear the dialog down while the
        // download's loop still runs.
        if (!m_busy)
            close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void LanguageWindow::SelectCurrentLanguage()
{
    const QString current = QString::fromStdString(m_translator.CurrentLanguage());
    int index = -1;
    // The comparison ignores case, and the last matching entry wins. An empty current language, or
    // one not in the list, leaves the selection at -1.
    for (int i = 0; i < m_list->count() && !current.isEmpty(); ++i)
        if (m_list->itemText(i).compare(current, Qt::CaseInsensitive) == 0)
            index = i;
    m_list->setCurrentIndex(index);
}

void LanguageWindow::ComboBoxLanguageChange(int index)
{
    // A choice that arrives during a fetch, or one with an index outside the list, is ignored.
    if (m_busy || index < 0 || index >= m_list->count())
        return;
    const QString language = m_list->itemText(index);
    const QString file = FileOf(language);
    const QString local = WritableFolder() + file;
    const QString shipped = QString::fromStdString(ShippedTranslationsFolder()) + file;

    // The folder's own file first, which the user may have edited; English is built in and the
    // translations that ship with the program are at hand: only other languages are fetched.
    QString path = local;
    bool builtIn = false;
    // A local file wins even for English, so an edited English file is loaded rather than the
    // built-in texts.
    if (QFileInfo::exists(local)) {
        m_status->clearMessage();
    } else if (language == English) {
        m_status->clearMessage();
        builtIn = true;
    } else if (QFileInfo(shipped).isFile()) {
        m_status->clearMessage();
        path = shipped;
    } else {
        // After a fetch the path stays the local one, and the load is attempted whether or not the
        // download succeeded.
        Fetch(file, local);
    }

    try {
        if (builtIn)
            m_translator.LoadBuiltInEnglish();
        else
            m_translator.LoadLanguageFile(path.toStdString());
    } catch (const std::exception& error) {
        ShowError(m_dialogs, this, error.what());
        return;
    }
    m_translator.SetCurrentLanguage(language.toStdString());
    if (m_store == nullptr)
        return;
    // The language is already applied here: a storage failure is reported, but the change stays.
    try {
        m_store->WriteString(SettingsSection, LanguageSetting, language.toStdString());
        m_store->Flush();
    } catch (const std::exception& error) {
        ShowError(m_dialogs, this, error.what());
    }
}

void LanguageWindow::Fetch(const QString& file, const QString& target)
{
    const QString address = DownloadFolderUrl() + file;
    // The flag, the disabled list and the wait cursor cover the blocking download, and all three
    // are undone before any message shows.
    m_busy = true;
    m_list->setEnabled(false);
    m_status->showMessage(QStringLiteral("Please wait..."));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool fetched =
        DownloadFile(QUrl(address), target, LanguageDownloadTimeout, LanguageFile::ReadLimit);
    QApplication::restoreOverrideCursor();
    m_list->setEnabled(true);
    m_busy = false;
    if (fetched) {
        m_status->showMessage(QStringLiteral("Download successful"));
        return;
    }
    m_status->clearMessage();
    // The message names the full address that was tried.
    m_dialogs.Message(this, QMessageBox::Critical, Title,
                      QStringLiteral("Unable to download the language file\n") + address +
                          QStringLiteral("\n\nMake sure you are connected to the internet. If the "
                                         "error persists, you may want to try again later."),
                      QMessageBox::Ok);
}

} // namespace zefrin
