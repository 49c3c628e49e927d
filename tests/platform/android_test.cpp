/*
 * Drives the Java bridge against an emulated device. Each test walks from the player class's
 * static activity field to the object that getSystemService returns, calls it by method name, then
 * compares the result, the error or the device's call log. The device is one shared object, so the
 * fixture resets it around each test. The C++ argument types take part in choosing the Java
 * method, which is why literals are wrapped in int32_t, int64_t and std::string.
 */
#include <gtest/gtest.h>

#include "platform/android.h"
#include "platform/headless/emulated_android.h"

namespace kelo {
namespace {

class AndroidBridgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        AndroidDevice::emulated().clearVibratorCalls();
        AndroidDevice::emulated().hasVibrator = true;
    }
    // Runs even after a failed ASSERT, so a test that removed the vibrator can't leave the next
    // one without it.
    void TearDown() override { AndroidDevice::emulated().hasVibrator = true; }

    JavaObject activity() const { return JavaClass(kJavaPlayerClass).staticObjectField(kJavaCurrentActivityField); }
};

TEST_F(AndroidBridgeTest, TheVibratorServiceRecordsItsCallsWithTheirJavaArguments) {
    JavaObject vibrator = activity().callObject("getSystemService", std::string("vibrator"));
    ASSERT_FALSE(vibrator.isNull());
    EXPECT_EQ(vibrator.className(), "android.os.Vibrator");
    vibrator.call("vibrate", int64_t(250));
    // The vector is passed as a Java long array and the int32_t as the repeat index, so the record
    // keeps duration 0 and a last field of 2. The plain call above has an empty pattern and -1
    // there instead.
    vibrator.call("vibrate", std::vector<int64_t>{0, 100, 50, 100}, int32_t(2));
    vibrator.call("cancel");

    using Kind = VibratorCall::Kind;
    const std::vector<VibratorCall> expected = {
        {Kind::Vibrate, 250, {}, -1},
        {Kind::VibratePattern, 0, {0, 100, 50, 100}, 2},
        {Kind::Cancel, 0, {}, -1},
    };
    EXPECT_EQ(AndroidDevice::emulated().vibratorCalls(), expected);
}

TEST_F(AndroidBridgeTest, TheSameActivityAndVibratorAnswerEveryLookUp) {
    EXPECT_EQ(activity(), activity());
    EXPECT_EQ(activity().callObject("getSystemService", std::string("vibrator")),
              activity().callObject("getSystemService", std::string("vibrator")));
}

TEST_F(AndroidBridgeTest, CallsThatMatchNoJavaMethodFail) {
    JavaObject vibrator = activity().callObject("getSystemService", std::string("vibrator"));
    // A 32-bit int is not a Java long: vibrate(int) does not exist.
    EXPECT_THROW(vibrator.call("vibrate", int32_t(250)), JavaError);
    EXPECT_THROW(vibrator.call("buzz"), JavaError);
    EXPECT_THROW(JavaObject().call("cancel"), JavaError);
    EXPECT_THROW(JavaClass("com.example.Missing"), JavaError);
    EXPECT_THROW(JavaClass(kJavaPlayerClass).staticObjectField("missing"), JavaError);
    // The calls above were rejected before they reached the vibrator, so they leave no trace in
    // its log.
    EXPECT_TRUE(AndroidDevice::emulated().vibratorCalls().empty());
    try {
        vibrator.call("vibrate", int32_t(250));
    } catch (const JavaError& e) {
        EXPECT_STREQ(e.what(), "No Java method vibrate(int) on android.os.Vibrator");
    }
}

TEST_F(AndroidBridgeTest, ADeviceWithoutVibratorGivesNullAndUnknownServicesToo) {
    AndroidDevice::emulated().hasVibrator = false;
    EXPECT_TRUE(activity().callObject("getSystemService", std::string("vibrator")).isNull());
    // With the vibrator back, the null below can only come from the unknown service name.
    AndroidDevice::emulated().hasVibrator = true;
    EXPECT_TRUE(activity().callObject("getSystemService", std::string("teleporter")).isNull());
}

}  // namespace
}  // namespace kelo
