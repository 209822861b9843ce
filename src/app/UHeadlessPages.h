#pragma once
// The configuration pages without controls, for the command-line tool and the tests: one page
// per configuration category of the page registry, in category order, over the same models as
// the window's pages. Categories whose page the tool does not have yet hold the placeholder
// that passes their share of the shared 13.56 MHz byte through.
#include <QList>
#include <memory>
#include <vector>

class IMyFrame;

struct THeadlessPages {
    // `publish`: the pages hand what they hold on to the program-wide state that the ID list
    // and the link read (the serial output settings, the customer codes, the ID-source
    // table), as the program's own pages do. Pages of a second configuration beside the
    // program's (a comparison) keep everything to themselves.
    explicit THeadlessPages(bool publish = true);
    ~THeadlessPages();
    THeadlessPages(const THeadlessPages &) = delete;
    THeadlessPages &operator=(const THeadlessPages &) = delete;

    // The pages of categories 1 to 12, in that order.
    QList<IMyFrame *> Pages() const;
    // The application settings page (category 12), which takes the password notice.
    IMyFrame *SettingsPage() const;
    // The page with the given section name ("FrameLowFreq"), null when there is none.
    IMyFrame *Page(const QString &componentName) const;

private:
    std::vector<std::unique_ptr<IMyFrame>> FPages;
};
