/*
 * Implements the dialog interface with Qt's own dialogs. NameFilters turns the interface's
 * description|patterns filter strings into Qt name filters, and both file dialogs use it.
 * SaveFileName converts between the caller's 1-based filter index and Qt's filter strings in both
 * directions: an index picks the filter shown, and the filter chosen becomes an index again.
 * ShowError routes a bare error text through any Dialogs implementation, so a scripted one
 * receives the same call.
 */
#include "Dialogs.h"

#include "core/Errors.h"

#include <QApplication>
#include <QFileDialog>

namespace zefrin {

QStringList NameFilters(const QString& filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    // Stopping at i + 1 < size drops a final description that has no patterns. An empty filter
    // splits into one empty part and gives an empty list.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i];
        // Only the first " (" counts; everything after it is replaced by the rebuilt pattern list.
        const qsizetype open = description.indexOf(QLatin1String(" ("));
        if (open >= 0)
            description.truncate(open);
        QString patterns = parts[i + 1];
        // The input separates patterns with semicolons, while Qt's name filters separate them with
        // spaces.
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        filters << description + QLatin1String(" (") + patterns + QLatin1Char(')');
    }
    return filters;
}

std::optional<QString> QtDialogs::OpenFileName(QWidget* parent, const QString& title,
                                               const QString& folder, const QString& filter)
{
    QFileDialog dialog(parent, title, folder);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(NameFilters(filter));
    // Both a cancel and an accepted dialog with no selection give nothing.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    // ExistingFile mode allows one file only, so the first entry is the choice.
    return dialog.selectedFiles().constFirst();
}

std::optional<SaveChoice> QtDialogs::SaveFileName(QWidget* parent, const QString& title,
                                                  const QString& fileName, const QString& filter,
                                                  int filterIndex, const QString& defaultSuffix,
                                                  bool askOverwrite)
{
    // No folder is passed here; the proposed name given to selectFile below is what places the
    // dialog.
    QFileDialog dialog(parent, title);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    const QStringList filters = NameFilters(filter);
    dialog.setNameFilters(filters);
    // An index outside 1..count, for example 0 or 3 with two filters, selects nothing and leaves
    // the dialog's own default.
    if (filterIndex >= 1 && filterIndex <= filters.size())
        dialog.selectNameFilter(filters[filterIndex - 1]);
    dialog.setDefaultSuffix(defaultSuffix);
    // The option is negative: asking before overwriting means leaving DontConfirmOverwrite off.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !askOverwrite);
    dialog.selectFile(fileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    SaveChoice choice;
    choice.FileName = dialog.selectedFiles().constFirst();
    // The chosen filter string is mapped back to a 1-based position: the second filter has index 1
    // and gives 2. A string not in the list gives -1 + 1 = 0, and the next line makes that 1.
    choice.FilterIndex = int(filters.indexOf(dialog.selectedNameFilter())) + 1;
    if (choice.FilterIndex < 1)
        choice.FilterIndex = 1;
    return choice;
}

QMessageBox::StandardButton QtDialogs::Message(QWidget* parent, QMessageBox::Icon icon,
                                               const QString& title, const QString& text,
                                               QMessageBox::StandardButtons buttons)
{
    QMessageBox box(icon, title, text, buttons, parent);
    // For a box built from standard buttons, exec returns the pressed button's value, which is
    // cast back to the enum.
    return QMessageBox::StandardButton(box.exec());
}

void QtDialogs::Beep()
{
    QApplication::beep();
}

// WithClosingPeriod decides whether a period is added, and the box always has a fixed title and a
// single OK button.
void ShowError(Dialogs& dialogs, QWidget* parent, const std::string& text)
{
    dialogs.Message(parent, QMessageBox::Critical, QStringLiteral("Zefrin"),
                    QString::fromStdString(WithClosingPeriod(text)), QMessageBox::Ok);
}

} // namespace zefrin
