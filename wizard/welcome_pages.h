// The first two pages: the welcome page with the version about to be
// installed, and the licence agreement.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/product.h"
#include "framework/dialog.h"

class CIntoDlg : public CDialog {
 public:
  explicit CIntoDlg(HWND parent);

 protected:
  void DoDataExchange(CDataExchange& dx) override;
  // Fills the version lines from the package's product version.
  BOOL OnInitDialog() override;

 private:
  CWnd VersionText;
};

// The version lines of the welcome page: `format` with the first three numbers
// of the version and "Beta N" for a fourth number N that is not 0.
std::string FormatWelcomeVersion(const std::string& format, uint32_t major, uint32_t minor, uint32_t release,
                                 uint32_t build);

class CAgreementDlg : public CDialog {
 public:
  explicit CAgreementDlg(HWND parent);

  // The most of "agreement.txt" the page shows; a longer file is shown up to
  // its last line that fits.
  static constexpr std::size_t kAgreementLimit = product::kLargestAgreement;

  // The agreement as text (UTF-8 and ANSI files alike).
  std::wstring AgreementText;

 protected:
  void DoDataExchange(CDataExchange& dx) override;
  // Reads "agreement.txt" of the current folder, shows it from its start,
  // and places itself over the frame's picture. Enter and Escape in the box
  // are the frame's (Yes and No).
  BOOL OnInitDialog() override;

 private:
  CWnd AgreementBox;
};

// The bytes of an agreement file, at most `limit` of them; a longer file is
// cut after its last line feed within the limit. Empty when it cannot be read.
std::string ReadAgreementText(const std::string& path, std::size_t limit);

// The text an agreement's bytes stand for: UTF-8 when they begin with its
// byte-order mark (which is not shown) or are well-formed UTF-8; otherwise
// the ANSI code page.
std::wstring DecodeAgreementText(const std::string& bytes);
