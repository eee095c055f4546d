// Makes the V4L2 cameras members of the video input category of the device
// enumerator ("FriendlyName" the driver's card name, "DevicePath" the node;
// binding gives a CV4l2CaptureFilter). Without a camera the category is empty.
#pragma once

namespace video {

// Once per process; later calls do nothing.
void RegisterVideoDevices();

}  // namespace video
