#include "orlo/console/control_options.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QWidget>

namespace orlo {
namespace {

bool IsControl(const QObject* object) {
    const QString name = object->objectName();
    return !name.isEmpty() && !name.startsWith(QLatin1String("qt_"));
}

}  // namespace

void ControlOptions::follow(QWidget* root) {
    for (QComboBox* box : root->findChildren<QComboBox*>()) {
        if (!IsControl(box)) continue;
        const std::string id = box->objectName().toStdString();
        mirror_.setText(id, box->currentText().toStdString());
        QObject::connect(box, &QComboBox::currentTextChanged, box,
                         [this, id](const QString& text) { mirror_.setText(id, text.toStdString()); });
    }
    for (QLineEdit* edit : root->findChildren<QLineEdit*>()) {
        if (!IsControl(edit) || qobject_cast<QComboBox*>(edit->parent())) continue;
        const std::string id = edit->objectName().toStdString();
        mirror_.setText(id, edit->text().toStdString());
        QObject::connect(edit, &QLineEdit::textChanged, edit,
                         [this, id](const QString& text) { mirror_.setText(id, text.toStdString()); });
    }
    for (QCheckBox* box : root->findChildren<QCheckBox*>()) {
        if (!IsControl(box)) continue;
        const std::string id = box->objectName().toStdString();
        mirror_.setChecked(id, box->isChecked());
        QObject::connect(box, &QCheckBox::toggled, box,
                         [this, id](bool checked) { mirror_.setChecked(id, checked); });
    }
}

}  // namespace orlo
