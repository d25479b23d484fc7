// Helpers of the object page and module view tests: a variant over the fixture dump whose files
// must stay byte for byte as they are (a checksum taken before and compared after every
// question), questions asked from a chosen session, and readers of the answer's pages, links,
// commands and form elements.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "sac_test_support.h"
#include "support/folder_checksum.h"

namespace kovra::testing {

class SacObjectTest : public SacTest {
 protected:
  void SetUp() override {
    SacTest::SetUp();
    WriteVariant("VS1");
    dumpChecksum_ = DumpChecksum();
  }

  // The checksum of the fixture dump's files.
  static uint64_t DumpChecksum() { return FolderChecksum(std::string(KOVRA_FIXTURES) + "/dump"); }

  // One question of the login from the session; the dump must be as it was afterwards.
  void AskFrom(AStrView session, const std::u16string& login, Params more) {
    StringList question;
    for (const auto& [name, value] : As(login, std::move(more))) {
      question.push_back(name);
      question.push_back(value);
    }
    result_ = base_.ProcessQuestion(question, answer_, session);
    EXPECT_EQ(DumpChecksum(), dumpChecksum_) << "the dump changed after:\n" << Dump();
  }
  void Ask(const std::u16string& login, Params more) { AskFrom(kSession, login, std::move(more)); }
  // The question of the client window inside the server's process (session "1").
  void AskInProcess(Params more) {
    StringList question;
    for (const auto& [name, value] : more) {
      question.push_back(name);
      question.push_back(value);
    }
    result_ = base_.RunInProcessQuestion(question, answer_, u"1", 0);
    EXPECT_EQ(DumpChecksum(), dumpChecksum_) << "the dump changed after:\n" << Dump();
  }

  // The names of the pages of the "Pages" element, "|" after each.
  std::string PageNames() const { return Joined("g:0:b:", ":v"); }
  // The title of the page of that name as the answer shows it ("" when it equals the name).
  std::string PageTitleOf(const std::string& name) const {
    for (int i = 0;; ++i) {
      const std::string key = "g:0:b:" + std::to_string(i);
      const std::string value = Value(key + ":v");
      if (value == "<absent>") return "<no page>";
      if (value == name) {
        const std::string title = Value(key);
        return title == "<absent>" ? "" : title;
      }
    }
  }
  std::string CurrentPageShown() const { return Value("g:0:a"); }
  // The command names, "|" after each.
  std::string Commands() const { return Joined("b:", ":v"); }
  // The link captions with their references, "caption=reference|" each.
  std::string Links() const {
    std::string out;
    for (int i = 0;; ++i) {
      const std::string caption = Value("c:" + std::to_string(i));
      if (caption == "<absent>") return out;
      out += caption + "=" + Value("c:" + std::to_string(i) + ":r") + "|";
    }
  }
  // The reference of the link with that caption; "<absent>" when there is none.
  std::string LinkRef(const std::string& caption) const {
    for (int i = 0;; ++i) {
      const std::string text = Value("c:" + std::to_string(i));
      if (text == "<absent>") return text;
      if (text == caption) return Value("c:" + std::to_string(i) + ":r");
    }
  }
  // The values of every answer key beginning with the prefix, "|" after each.
  std::string ValuesUnder(const std::string& prefix) const {
    std::string out;
    for (const auto& [key, value] : Pairs()) {
      if (key.rfind(prefix, 0) == 0) out += value + "|";
    }
    return out;
  }

  uint64_t dumpChecksum_ = 0;

 private:
  std::string Joined(const std::string& prefix, const std::string& suffix) const {
    std::string out;
    for (int i = 0;; ++i) {
      const std::string value = Value(prefix + std::to_string(i) + suffix);
      if (value == "<absent>") return out;
      out += value + "|";
    }
  }
};

}  // namespace kovra::testing
