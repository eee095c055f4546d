/*
 * Moves the operate settings held in the public Values member m between the controls, dll.ini and
 * the caller. Controls are registered under numeric ids in combos_ or checks_ and also in
 * controls_; Combo and Check find them by linear search and return null for an unknown id. kKeys
 * pairs each of fifteen dll.ini keys with a member pointer, so FromSettings and ToSettings treat
 * them alike, and read_ holds the values as read so that only changes are written. OnInitDialog
 * fills the controls from m, and OnOK copies them back.
 */
#include "tools/setup/COperatePage.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include "platform/ini/Profile.h"
#include "tools/setup/Tr.h"
#include "ui/widgets/FlatComboBox.h"

namespace {

// Only the first character decides: "1" to "9" give 1, while "0", a non-digit or an empty value
// give 0. A missing key reads as the default "1". For example, "7" yields 1 and "x" yields 0.
int ReadPopup(const std::string& file, WStringView key) {
    // One character, default "1"; a value of 1 or more is 1.
    const WString v = ini::ReadString(file, u"Setting", key, u"1", 2);
    const int digit = (!v.empty() && v[0] >= u'0' && v[0] <= u'9') ? v[0] - u'0' : 0;
    return digit >= 1 ? 1 : 0;
}

struct Key {
    const char16_t* name;
    int COperatePage::Values::*field;
};
const Key kKeys[] = {
    {u"RepeatReadTimes", &COperatePage::Values::repeatReadTimes},
    {u"RepeatRecordTimes", &COperatePage::Values::repeatRecordTimes},
    {u"ListenExamTimes", &COperatePage::Values::listenExamTimes},
    {u"MyMethod", &COperatePage::Values::myMethod},
    {u"RecapMode", &COperatePage::Values::recapMode},
    {u"PlayRate", &COperatePage::Values::playRate},
    {u"RepeatReadRate", &COperatePage::Values::repeatReadRate},
    {u"bLivePreview", &COperatePage::Values::livePreview},
    {u"LivePreviewSource", &COperatePage::Values::liveSource},
    {u"bMaterialPreview", &COperatePage::Values::materialPreview},
    {u"MaterailPreviewSource", &COperatePage::Values::materialSource},
    {u"bSyncTextPreview", &COperatePage::Values::syncTextPreview},
    {u"ExamMode", &COperatePage::Values::examMode},
    {u"bRecliam", &COperatePage::Values::reclaim},
    {u"AutoOpenSlaveMedia", &COperatePage::Values::autoOpenSlave},
};

}  // namespace

COperatePage::COperatePage(const SetupContext& context, QWidget* parent) : CSetupPage(parent), context_(context) {
    // With japanVersion set, the popup flags are not read here, and OnOK and ToSettings leave them
    // alone too.
    if (!context_.japanVersion) {
        m.popupScoreAuto = ReadPopup(context_.dllIni, u"PopupScoreAuto");
        m.popupStuScore = ReadPopup(context_.dllIni, u"PopupStuScore");
    }
    // The snapshot lets ToSettings skip unchanged keys; FromSettings takes a fresh one after
    // reading the file.
    read_ = m;

    auto* layout = new QVBoxLayout(this);
    auto addCombo = [&](QGridLayout* grid, int row, int id, const char16_t* label) {
        grid->addWidget(new QLabel(Tr(label)), row, 0);
        auto* combo = new CFlatComboBox;
        grid->addWidget(combo, row, 1);
        combos_.emplace_back(id, combo);
        controls_.emplace_back(id, combo);
        return combo;
    };
    auto addCheck = [&](QGridLayout* grid, int row, int col, int id, const char16_t* label) {
        auto* check = new QCheckBox(label != nullptr ? Tr(label) : QString());
        grid->addWidget(check, row, col);
        checks_.emplace_back(id, check);
        controls_.emplace_back(id, check);
        return check;
    };

    // Hidden groups "Repeat" and "Operate": they carry the caller's values.
    auto* hidden = new QGroupBox(Tr(u"Repeat"));
    auto* hg = new QGridLayout(hidden);
    addCombo(hg, 0, 1112, u"RepeatRead Times:");
    addCombo(hg, 1, 1116, u"RepeatRecord Times:");
    addCombo(hg, 2, 1117, u"Listen Exam Times:");
    addCombo(hg, 3, 1122, u"My favorite method:");
    addCombo(hg, 4, 1121, u"Recap from:");
    addCombo(hg, 5, 1127, u"Play Rate:");
    addCombo(hg, 6, 1128, u"RepeatRead Rate:");
    addCheck(hg, 7, 0, 1234, u"Auto open slave media");
    // Though hidden, these combos are filled by OnInitDialog and read back by OnOK. A value that
    // matches an item returns as it was, and one that matches none leaves its member untouched.
    hidden->hide();
    layout->addWidget(hidden);

    auto* mute = new QGroupBox(Tr(u"Sign a mutepoint when..."));
    auto* mg = new QGridLayout(mute);
    addCombo(mg, 0, 1118, u"Volume(<db):");
    addCombo(mg, 1, 1120, u"Duration(ms):");
    layout->addWidget(mute);

    auto* comment = new QGroupBox(Tr(u"Comment and Appraise"));
    auto* cg = new QGridLayout(comment);
    cg->addWidget(new QLabel(Tr(u"Enable")), 0, 2);
    addCombo(cg, 1, 1125, u"Comment in live teaching,use this way:");
    addCheck(cg, 1, 2, 1123, nullptr);
    addCombo(cg, 2, 1126, u"Comment in material teaching,use this way:");
    addCheck(cg, 2, 2, 1124, nullptr);
    addCheck(cg, 3, 0, 1149, u"Display synchronization text");
    layout->addWidget(comment);

    auto* exam = new QGroupBox(Tr(u"Exam Mode"));
    // The group is kept only in controls_, under an id that OnInitDialog hides, together with the
    // popup checks, when japanVersion is set.
    controls_.emplace_back(1197, exam);
    auto* eg = new QGridLayout(exam);
    auto* deliveryLabel = new QLabel(Tr(u"Questions display and delivery method:"));
    controls_.emplace_back(1238, deliveryLabel);
    eg->addWidget(deliveryLabel, 0, 0);
    delivery_ = new QComboBox;
    controls_.emplace_back(1198, delivery_);
    eg->addWidget(delivery_, 0, 1);
    addCheck(eg, 1, 0, 1239, u"Popup exam result at teacher");
    addCheck(eg, 2, 0, 1240, u"Popup exam result at student");
    layout->addWidget(exam);
    auto* reclaimBox = new QGridLayout;
    addCheck(reclaimBox, 0, 0, 1231, u"Auto reclaim recording media");
    layout->addLayout(reclaimBox);
    layout->addStretch(1);
    connect(Check(1239), &QCheckBox::toggled, this, [this](bool on) { m.popupScoreAuto = on ? 1 : 0; });
    connect(Check(1240), &QCheckBox::toggled, this, [this](bool on) { m.popupStuScore = on ? 1 : 0; });
}

QString COperatePage::Caption() const { return Tr(u"Operate"); }

CFlatComboBox* COperatePage::Combo(int id) const {
    for (const auto& [i, c] : combos_) {
        if (i == id) return c;
    }
    return nullptr;
}

QCheckBox* COperatePage::Check(int id) const {
    for (const auto& [i, c] : checks_) {
        if (i == id) return c;
    }
    return nullptr;
}

void COperatePage::FromSettings() {
    // A missing key reads as 0. For the three counts, that selects no item in OnInitDialog, and
    // OnOK then keeps the 0.
    for (const Key& k : kKeys) m.*k.field = ini::ReadInt(context_.dllIni, u"Setting", k.name, 0);
    read_ = m;
}

void COperatePage::ToSettings() const {
    for (const Key& k : kKeys) {
        setup::WriteIntIfChanged(context_.dllIni, u"Setting", k.name, read_.*k.field, m.*k.field);
    }
    if (!context_.japanVersion) {
        setup::WriteIntIfChanged(context_.dllIni, u"Setting", u"PopupScoreAuto", read_.popupScoreAuto, m.popupScoreAuto);
        setup::WriteIntIfChanged(context_.dllIni, u"Setting", u"PopupStuScore", read_.popupStuScore, m.popupStuScore);
    }
}

void COperatePage::OnInitDialog() {
    if (context_.japanVersion) {
        for (int id : {1197, 1238, 1198, 1239, 1240}) {
            for (const auto& [i, w] : controls_) {
                if (i == id) w->hide();
            }
        }
    }
    auto fill = [](QComboBox* combo, const QStringList& items, int select) {
        combo->clear();
        combo->addItems(items);
        // An out-of-range value becomes -1, meaning no current item, which OnOK reads as "keep the
        // member".
        combo->setCurrentIndex(select >= 0 && select < combo->count() ? select : -1);
    };
    auto counts = [](int n) {
        QStringList l;
        for (int i = 1; i <= n; ++i) l << QString::number(i);
        return l;
    };
    // Counts start at 1 and items at 0, so repeatReadTimes 3 selects index 2, the item "3".
    fill(Combo(1112), counts(6), m.repeatReadTimes - 1);
    fill(Combo(1116), counts(6), m.repeatRecordTimes - 1);
    fill(Combo(1117), counts(3), m.listenExamTimes - 1);
    QStringList methods;
    for (const auto& name : methodNames) methods << Tr(name);
    fill(Combo(1122), methods, m.myMethod);
    QStringList recap{Tr(u"previous mutepoint")};
    // This gives six recap items: index 0 is the previous mute point, and indexes 1 to 5 step back
    // 2, 4, 6, 8 and 10 seconds. The "%d" in the translated text is replaced, not formatted.
    for (int s : {2, 4, 6, 8, 10}) recap << Tr(u"backdate %dS").replace("%d", QString::number(s));
    fill(Combo(1121), recap, m.recapMode);
    QStringList rates;
    for (int r : {100, 95, 90, 85, 80, 75, 70}) rates << QString::number(r) + "%";
    fill(Combo(1127), rates, m.playRate);
    fill(Combo(1128), {Tr(u"Normal Rate"), Tr(u"Refer Play Rate"), Tr(u"First Slow Then Fast"), Tr(u"First Fast Then Slow")},
         m.repeatReadRate);
    QStringList volumes, durations;
    // There are nine volumes, 0 to 16 by 2, and six durations, 400 to 2400 by 400. The stored
    // value is matched as text, so muteVolume 6 selects index 3 and muteDuration 800 selects index
    // 1, while 5 or 900 selects nothing.
    for (int v = 0; v <= 16; v += 2) volumes << QString::number(v);
    for (int d = 400; d <= 2400; d += 400) durations << QString::number(d);
    fill(Combo(1118), volumes, volumes.indexOf(QString::number(m.muteVolume)));
    fill(Combo(1120), durations, durations.indexOf(QString::number(m.muteDuration)));
    const QStringList ways{Tr(u"audio only"), Tr(u"video only"), Tr(u"audio and video")};
    fill(Combo(1125), ways, m.liveSource);
    fill(Combo(1126), ways, m.materialSource);

    // The delivery list is sorted by its translated texts; each item keeps its value.
    delivery_->clear();
    // Pairs sort by translated text first; the data value, not the position, identifies each item.
    std::vector<std::pair<QString, int>> delivery{{Tr(u"According to bookmark index"), 0}, {Tr(u"In full paragraph basis"), 1}};
    std::sort(delivery.begin(), delivery.end());
    for (const auto& [text, value] : delivery) delivery_->addItem(text, value);
    // An examMode with no matching data selects nothing, which OnOK then leaves alone.
    delivery_->setCurrentIndex(delivery_->findData(m.examMode));

    Check(1123)->setChecked(m.livePreview != 0);
    Check(1124)->setChecked(m.materialPreview != 0);
    Check(1149)->setChecked(m.syncTextPreview != 0);
    Check(1239)->setChecked(m.popupScoreAuto != 0);
    Check(1240)->setChecked(m.popupStuScore != 0);
    Check(1231)->setChecked(m.reclaim != 0);
    Check(1234)->setChecked(m.autoOpenSlave != 0);
    Check(1231)->setVisible(!context_.japanVersion);
}

void COperatePage::OnOK() {
    // offset turns an index back into the stored value: 1 for the counts, 0 for the lists.
    auto index = [this](int id, int& member, int offset) {
        const int i = Combo(id)->currentIndex();
        if (i >= 0) member = i + offset;  // no selection keeps the caller's value
    };
    index(1112, m.repeatReadTimes, 1);
    index(1116, m.repeatRecordTimes, 1);
    index(1117, m.listenExamTimes, 1);
    index(1122, m.myMethod, 0);
    index(1121, m.recapMode, 0);
    index(1127, m.playRate, 0);
    index(1128, m.repeatReadRate, 0);
    index(1125, m.liveSource, 0);
    index(1126, m.materialSource, 0);
    // These invert the lists built in OnInitDialog: index 3 gives 3*2=6 dB, and index 1 gives
    // 1*400+400=800 ms.
    if (const int v = Combo(1118)->currentIndex(); v >= 0) m.muteVolume = v * 2;
    if (const int d = Combo(1120)->currentIndex(); d >= 0) m.muteDuration = d * 400 + 400;
    if (delivery_->currentIndex() >= 0) m.examMode = delivery_->currentData().toInt();
    // Checks always overwrite their members with 0 or 1, so a stored 2 comes back as 1.
    m.livePreview = Check(1123)->isChecked() ? 1 : 0;
    m.materialPreview = Check(1124)->isChecked() ? 1 : 0;
    m.syncTextPreview = Check(1149)->isChecked() ? 1 : 0;
    m.reclaim = Check(1231)->isChecked() ? 1 : 0;
    m.autoOpenSlave = Check(1234)->isChecked() ? 1 : 0;
    if (!context_.japanVersion) {
        m.popupScoreAuto = Check(1239)->isChecked() ? 1 : 0;
        m.popupStuScore = Check(1240)->isChecked() ? 1 : 0;
    }
}
