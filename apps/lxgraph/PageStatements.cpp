/*
 * Holds the Qt application and the property-page dialogs that "pages" statements ask for. It runs
 * Qt's event loop until every dialog has been closed, polling the graph from a timer meanwhile.
 */
#include "PageStatements.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include "filters/Brindlow/pages/TracerPages.h"
#include "platform/video/qt/PropertyFrame.h"
#include "platform/widgets/QtMessageBoxService.h"

struct PageStatements::Impl {
    // QApplication keeps a reference to argc, so main's argc must outlive it; app is declared
    // first so it is built before the dialogs in frames and destroyed after them.
    Impl(int& argc, char** argv) : app(argc, argv) {}
    QApplication app;
    QtMessageBoxService boxes;
    std::vector<std::unique_ptr<QDialog>> frames;
};

std::unique_ptr<PageStatements> PageStatements::CreateFor(const std::vector<GraphStatement>& statements, int& argc,
                                                          char** argv) {
    for (const GraphStatement& s : statements)
        if (!s.words.empty() && s.words[0] == "pages") return std::unique_ptr<PageStatements>(new PageStatements(argc, argv));
    return nullptr;
}

PageStatements::PageStatements(int& argc, char** argv) : impl_(std::make_unique<Impl>(argc, argv)) {
    tracerpages::RegisterTracerPages();
}

PageStatements::~PageStatements() = default;

bool PageStatements::Add(const std::string& alias, IBaseFilter* filter, std::string* error) {
    std::unique_ptr<QDialog> frame(video::CreatePropertyFrame(nullptr, QString::fromStdString(alias), filter));
    if (!frame) {
        *error = alias + " has no property pages";
        return false;
    }
    impl_->frames.push_back(std::move(frame));
    return true;
}

void PageStatements::Run(const std::function<void()>& poll) {
    int open = 0;
    for (auto& frame : impl_->frames) {
        ++open;
        // Each finished dialog lowers the count, and the last one quits exec() below.
        QObject::connect(frame.get(), &QDialog::finished, &impl_->app, [&open] {
            if (--open == 0) QCoreApplication::quit();
        });
        frame->show();
    }
    // With no frames there is nothing to close, so exec() is skipped and poll never runs.
    if (open == 0) return;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, &impl_->app, poll);
    timer.start(20);
    impl_->app.exec();
}
