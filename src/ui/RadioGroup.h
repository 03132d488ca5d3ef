// A framed group of radio buttons, one of which is selected: the radio groups of the options
// dialog. The group is known by its setting's name; its value is the selected item's index.
#pragma once

#include <QGroupBox>
#include <QList>
#include <QStringList>

class QButtonGroup;
class QRadioButton;

namespace zefrin {

class RadioGroup : public QGroupBox
{
    Q_OBJECT
  public:
    RadioGroup(const QString& caption, const QStringList& items, QWidget* parent = nullptr);

    // The selected item, -1 when none is.
    int ItemIndex() const;
    // Selects item `index`; an index outside the items leaves none selected.
    void SetItemIndex(int index);

    int Count() const { return int(m_buttons.size()); }
    QRadioButton* Item(int index) const { return m_buttons.value(index); }

  signals:
    // Another item became the selected one, by a click or by SetItemIndex.
    void itemIndexChanged(int index);

  private:
    QButtonGroup* m_group;
    QList<QRadioButton*> m_buttons;
};

} // namespace zefrin
