/*
 * Tells the user that a codec is missing, either for a file whose decompressor request matched
 * nothing or for DVD playback, and points to the codec web page. Each public function writes a log
 * line first. It then prints the message to stderr when Qt runs on the offscreen platform.
 * Otherwise it shows the modal dialog built by RunCodecDialog, which blocks until OK is pressed.
 * DvdCodecDetails turns the list of missing pieces into bullet lines and at most one install
 * command.
 */
#include "ui/codec_dialog.h"

#include "core/session_log.h"
#include "skin/language_manager.h"
#include "skin/plain_text.h"

#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>

namespace zv {

// The request is appended unescaped after the query mark, so it must already be in query form.
std::string CodecPageLink(const std::string& request) { return "https://www.zelvar.org/codecs?" + request; }

namespace {
// The dialog both kinds share: a text, plain details, the codec page's link and OK.
void RunCodecDialog(const std::string& caption, const std::string& text, const std::string& details,
                    const std::string& link, const std::string& linkText, QWidget* owner) {
  // The dialog lives on the stack, and exec() below runs a nested event loop. The box is destroyed
  // on return, together with every label, layout and button parented to it.
  QDialog box(owner);
  box.setWindowTitle(QString::fromStdString(caption));
  auto* layout = new QVBoxLayout(&box);
  auto* label = new QLabel(QString::fromStdString(text), &box);
  label->setWordWrap(true);
  layout->addWidget(label);
  auto* detail = new QLabel(&box);
  SetPlainText(detail, details);
  detail->setWordWrap(true);
  detail->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(detail);
  auto* address = new QLabel(&box);
  QString url = QString::fromStdString(link);
  // Both the address and its caption are HTML-escaped because the label renders rich text; a quote
  // in the URL would otherwise end the href attribute early.
  address->setText("<a href=\"" + url.toHtmlEscaped() + "\">" + QString::fromStdString(linkText).toHtmlEscaped() +
                   "</a>");
  address->setTextInteractionFlags(Qt::TextBrowserInteraction);
  // The label only reports the click; the href target is handed to the desktop's default handler
  // for URLs.
  QObject::connect(address, &QLabel::linkActivated,
                   [](const QString& target) { QDesktopServices::openUrl(QUrl(target)); });
  layout->addWidget(address);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &box);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
  layout->addWidget(buttons);
  box.exec();
}
} // namespace

void ShowCodecRequestDialog(const std::string& request, const std::string& fileName, QWidget* owner) {
  // An empty request gives no log line, no output and no dialog.
  if (request.empty())
    return;
  std::string link = CodecPageLink(request);
  Log("NoDecompressor(" + request + ")");
  // The offscreen platform has no screen to show a dialog on, so the same message goes to stderr
  // and the call returns without blocking.
  if (QGuiApplication::platformName() == "offscreen") {
    std::fprintf(stderr, "Zelvar: %s %s\n%s\n", Lang("Error.NoDecompressor").c_str(), link.c_str(), fileName.c_str());
    return;
  }
  RunCodecDialog("No decompressor", Lang("Error.NoDecompressor"), fileName, link, link, owner);
}

std::string DvdCodecDetails(const std::vector<std::string>& missing) {
  std::string details;
  std::vector<std::string> packages;
  for (const std::string& line : missing) {
    details += "\u2022 " + line + "\n";
    // The package is the text between the first " (" and the last ')'. For "MPEG-2 decoder
    // (gst-libav)", open is 14, close is 25 and the substring at 16 of length 9 is "gst-libav". A
    // line without both marks, or with nothing between them such as "x ()", gives no package.
    size_t open = line.find(" ("), close = line.rfind(')');
    if (open != std::string::npos && close != std::string::npos && close > open + 2) {
      std::string package = line.substr(open + 2, close - open - 2);
      // The linear search drops duplicates while keeping first-seen order, so the install command
      // names each package once.
      if (std::find(packages.begin(), packages.end(), package) == packages.end())
        packages.push_back(package);
    }
  }
  if (!packages.empty()) {
    // The command line is added only when some line named a package.
    details += "\nsudo apt install";
    for (const std::string& p : packages)
      details += " " + p;
  }
  return details;
}

void ShowDvdCodecDialog(const std::vector<std::string>& missing, QWidget* owner) {
  const std::string link = CodecPageLink("vidc=3247504D");
  const std::string details = DvdCodecDetails(missing);
  Log("DVDCodecRequired(" + details + ")");
  if (QGuiApplication::platformName() == "offscreen") {
    std::fprintf(stderr, "Zelvar: %s\n%s\n", Lang("Error.DVDCodec").c_str(), details.c_str());
    return;
  }
  RunCodecDialog("DVD codec required", Lang("Error.DVDCodec"), details, link, "Click here to download it from internet",
                 owner);
}

} // namespace zv
