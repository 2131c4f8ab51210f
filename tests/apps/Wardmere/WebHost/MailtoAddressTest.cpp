#include "apps/Wardmere/WebHost/MailtoAddress.h"

#include <gtest/gtest.h>

TEST(MailtoAddress, OnlyTheRecipientsAndTheMessagesStartGoToTheMailProgram) {
    struct Case {
        const char* link;
        const char* handedOver;
    };
    const Case kCases[] = {
        {"mailto:ward@example.org", "mailto:ward@example.org"},
        {"MAILTO:a@x.org,b@x.org?Subject=Round%20today&body=Bed%0A4",
         "MAILTO:a@x.org,b@x.org?subject=Round%20today&body=Bed%0A4"},
        // Fields a mail program acts on beyond the message (a file of the user's) are left out,
        // however their names are written.
        {"mailto:a@x.org?attach=/etc/passwd&subject=s&%61ttachment=~/.ssh/id_rsa&cc=c@x.org",
         "mailto:a@x.org?subject=s&cc=c@x.org"},
        {"mailto:?attach=/home/nurse/notes.txt", "mailto:"},
        // What a shell or a desktop entry could read as more than an address is escaped; escapes
        // already there stay (in upper case); the fragment goes.
        {"mailto:a@x.org';$(reboot)`id`?subject=\"x\" y&body=%2c",
         "mailto:a@x.org%27%3B%24%28reboot%29%60id%60?subject=%22x%22%20y&body=%2C"},
        {"mailto:a@x.org#section", "mailto:a@x.org"},
        {"mailto:a@x.org?subject&body=b", "mailto:a@x.org?body=b"},
    };
    for (const Case& c : kCases) {
        EXPECT_TRUE(mailto_address::IsMailto(c.link)) << c.link;
        EXPECT_EQ(mailto_address::ForMailProgram(c.link), c.handedOver) << c.link;
    }
    EXPECT_FALSE(mailto_address::IsMailto("https://example.org/?next=mailto:a@x.org"));
    EXPECT_FALSE(mailto_address::IsMailto("mailto"));
}
