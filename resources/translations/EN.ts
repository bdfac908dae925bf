<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>CCameraShowCloudStorageControl</name>
    <message>
        <source>Rewind</source>
        <translation>Rewind</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>Play</translation>
    </message>
    <message>
        <source>Fast Forward</source>
        <translation>Fast Forward</translation>
    </message>
    <message>
        <source>Zoom In</source>
        <translation>Zoom In</translation>
    </message>
    <message>
        <source>Zoom Out</source>
        <translation>Zoom Out</translation>
    </message>
    <message>
        <source>%1 hrs %2 mins %3 secs video has been selected</source>
        <translation>%1 hrs %2 mins %3 secs video has been selected</translation>
    </message>
    <message>
        <source>The time period you selected contains no videos
Please reselect and try again</source>
        <translation>The time period you selected contains no videos
Please reselect and try again</translation>
    </message>
    <message>
        <source>Please reset your delete window in 1 hour</source>
        <translation>Please reset your delete window in 1 hour</translation>
    </message>
    <message>
        <source>The most recent 1 hour of footage cannot be deleted</source>
        <translation>The most recent 1 hour of footage cannot be deleted</translation>
    </message>
    <message>
        <source>Are you sure you wish to
delete the selected videos?</source>
        <translation>Are you sure you wish to
delete the selected videos?</translation>
    </message>
    <message>
        <source>Please reset your download window in 1 hour</source>
        <translation>Please reset your download window in 1 hour</translation>
    </message>
</context>
<context>
    <name>CCameraShowGroupItem</name>
    <message>
        <source>Connecting</source>
        <translation>Connecting</translation>
    </message>
    <message>
        <source>disconnected</source>
        <translation>disconnected</translation>
    </message>
    <message>
        <source>Offline</source>
        <translation>Offline</translation>
    </message>
    <message>
        <source>Unable to connect</source>
        <translation>Unable to connect</translation>
    </message>
    <message>
        <source>not support</source>
        <translation>not support</translation>
    </message>
    <message>
        <source>off</source>
        <translation>off</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>The PC Client does not support 4G camera live</source>
        <translation>The PC Client does not support 4G camera live</translation>
    </message>
    <message>
        <source>Please watch it on the VO Dedi Roz</source>
        <translation>Please watch it on the VO Dedi Roz</translation>
    </message>
    <message>
        <source>Establishing a secure channel...</source>
        <translation>Establishing a secure channel...</translation>
    </message>
    <message>
        <source>live</source>
        <translation>live</translation>
    </message>
</context>
<context>
    <name>CCameraShowGroupItemBottomPanel</name>
    <message>
        <source>Pause</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>Play</translation>
    </message>
    <message>
        <source>Navigation Control</source>
        <translation>Navigation Control</translation>
    </message>
    <message>
        <source>Mute</source>
        <translation>Mute</translation>
    </message>
    <message>
        <source>Unmute</source>
        <translation>Unmute</translation>
    </message>
    <message>
        <source>Restore</source>
        <translation>Restore</translation>
    </message>
    <message>
        <source>Full screen</source>
        <translation>Full screen</translation>
    </message>
    <message>
        <source>Please use the keyboard to control</source>
        <translation>Please use the keyboard to control</translation>
    </message>
</context>
<context>
    <name>CCameraShowLogicCloudStorage</name>
    <message>
        <source>Expired</source>
        <translation>Expired</translation>
    </message>
    <message>
        <source>Current service has expired.Renew immediately</source>
        <translation>The current service has expired. Renew now.</translation>
    </message>
    <message>
        <source>%1 days left on RI Divad</source>
        <translation>%1 days left on RI Divad</translation>
    </message>
    <message>
        <source>%1/%2 No videos uploaded</source>
        <translation>%1/%2 No videos uploaded</translation>
    </message>
    <message>
        <source>%1/%2 saved %3 hrs %4 mins of video</source>
        <translation>%1/%2 saved %3 hrs %4 mins of video</translation>
    </message>
    <message>
        <source>Delete Fail</source>
        <translation>Delete Fail</translation>
    </message>
    <message>
        <source>Not purchased</source>
        <translation>Not purchased</translation>
    </message>
    <message>
        <source>In use</source>
        <translation>In use</translation>
    </message>
</context>
<context>
    <name>CCameraShowLogicGroupItem</name>
    <message>
        <source>Pause</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Motion Tracking in progress</source>
        <translation>Motion Tracking in progress</translation>
    </message>
    <message>
        <source>Auto-Cruise in progress</source>
        <translation>Auto-Cruise in progress</translation>
    </message>
    <message>
        <source>Online</source>
        <translation>Online</translation>
    </message>
    <message>
        <source>Authorization acquisition failed,
If you have been upgraded to the latest firmware version,
please turn the camera off and restart.</source>
        <translation>Authorization acquisition failed,
If you have been upgraded to the latest firmware version,
please turn the camera off and restart.</translation>
    </message>
    <message>
        <source>Not authorized, please upgrade to the latest firmware version,
If you have installed the latest version,
please turn the camera off and restart.</source>
        <translation>Not authorized, please upgrade to the latest firmware version,
If you have installed the latest version,
please turn the camera off and restart.</translation>
    </message>
    <message>
        <source>Fail to audio</source>
        <translation>Fail to audio</translation>
    </message>
</context>
<context>
    <name>CCameraShowLogicOne</name>
    <message>
        <source>Pause</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>MicroSD Card</source>
        <translation>MicroSD Card</translation>
    </message>
    <message>
        <source>No MicroSD Card</source>
        <translation>No MicroSD Card</translation>
    </message>
    <message>
        <source>No card detected</source>
        <translation>No card detected</translation>
    </message>
    <message>
        <source>%1/%2 No video in the MicroSD card</source>
        <translation>%1/%2 No video in the MicroSD card</translation>
    </message>
    <message>
        <source>%1/%2 saved %3 hrs %4 mins of video</source>
        <translation>%1/%2 saved %3 hrs %4 mins of video</translation>
    </message>
    <message>
        <source>Motion Tracking in progress</source>
        <translation>Motion Tracking in progress</translation>
    </message>
    <message>
        <source>Auto-Cruise in progress</source>
        <translation>Auto-Cruise in progress</translation>
    </message>
    <message>
        <source>Online</source>
        <translation>Online</translation>
    </message>
    <message>
        <source>Authorization acquisition failed,
If you have been upgraded to the latest firmware version,
please turn the camera off and restart.</source>
        <translation>Authorization acquisition failed,
If you have been upgraded to the latest firmware version,
please turn the camera off and restart.</translation>
    </message>
    <message>
        <source>Not authorized, please upgrade to the latest firmware version,
If you have installed the latest version,
please turn the camera off and restart.</source>
        <translation>Not authorized, please upgrade to the latest firmware version,
If you have installed the latest version,
please turn the camera off and restart.</translation>
    </message>
    <message>
        <source>Fail to audio</source>
        <translation>Fail to audio</translation>
    </message>
</context>
<context>
    <name>CCameraShowMgr</name>
    <message>
        <source>No sound output device can be opened, so listening has been switched off. Connect speakers or headphones and try again.</source>
        <translation>No sound output device can be opened, so listening has been switched off. Connect speakers or headphones and try again.</translation>
    </message>
</context>
<context>
    <name>CCameraShowOne</name>
    <message>
        <source>Cloud Videos</source>
        <translation>Cloud Videos</translation>
    </message>
    <message>
        <source>MicroSD Card</source>
        <translation>MicroSD Card</translation>
    </message>
    <message>
        <source>Go back to live</source>
        <translation>Go back to live</translation>
    </message>
    <message>
        <source>Close Live Window</source>
        <translation>Close Live Window</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>Play</translation>
    </message>
    <message>
        <source>Recording</source>
        <translation>Recording</translation>
    </message>
    <message>
        <source>Taking photo</source>
        <translation>Taking photo</translation>
    </message>
    <message>
        <source>Navigation Control</source>
        <translation>Navigation Control</translation>
    </message>
    <message>
        <source>Quality</source>
        <translation>Quality</translation>
    </message>
    <message>
        <source>Mute</source>
        <translation>Mute</translation>
    </message>
    <message>
        <source>Unmute</source>
        <translation>Unmute</translation>
    </message>
    <message>
        <source>Restore</source>
        <translation>Restore</translation>
    </message>
    <message>
        <source>Full screen</source>
        <translation>Full screen</translation>
    </message>
    <message>
        <source>The PC Client does not support 4G camera live</source>
        <translation>The PC Client does not support 4G camera live</translation>
    </message>
    <message>
        <source>Please watch it on the VO Dedi Roz</source>
        <translation>Please watch it on the VO Dedi Roz</translation>
    </message>
    <message>
        <source>Connecting</source>
        <translation>Connecting</translation>
    </message>
    <message>
        <source>disconnected</source>
        <translation>disconnected</translation>
    </message>
    <message>
        <source>Offline</source>
        <translation>Offline</translation>
    </message>
    <message>
        <source>Unable to connect</source>
        <translation>Unable to connect</translation>
    </message>
    <message>
        <source>not support</source>
        <translation>not support</translation>
    </message>
    <message>
        <source>off</source>
        <translation>off</translation>
    </message>
    <message>
        <source>Establishing a secure channel...</source>
        <translation>Establishing a secure channel...</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>SD</source>
        <translation>SD</translation>
    </message>
    <message>
        <source>HD</source>
        <translation>HD</translation>
    </message>
    <message>
        <source>Playback</source>
        <translation>Playback</translation>
    </message>
    <message>
        <source>live</source>
        <translation>live</translation>
    </message>
    <message>
        <source>speed</source>
        <translation>speed</translation>
    </message>
    <message>
        <source>Opening folder</source>
        <translation>Opening folder</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>The folder %1 cannot be written.</source>
        <translation>The folder %1 cannot be written.</translation>
    </message>
    <message>
        <source>Your video has been saved to</source>
        <translation>Your video has been saved to</translation>
    </message>
    <message>
        <source>Video recording failed</source>
        <translation>Video recording failed</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Recording cancelled</source>
        <translation>Recording cancelled</translation>
    </message>
    <message>
        <source>The video reaches 30 minute maximum record time and has been saved to</source>
        <translation>The video reaches 30 minute maximum record time and has been saved to</translation>
    </message>
    <message>
        <source>You are recording a video. If you navigate away from this page, you will stop recording and the video will be saved. Do you want to leave this page?</source>
        <translation>You are recording a video. If you navigate away from this page, you will stop recording and the video will be saved. Do you want to leave this page?</translation>
    </message>
    <message>
        <source>Leave</source>
        <translation>Leave</translation>
    </message>
    <message>
        <source>Taking photo failed</source>
        <translation>Taking photo failed</translation>
    </message>
    <message>
        <source>Your photo has been saved to</source>
        <translation>Your photo has been saved to</translation>
    </message>
    <message>
        <source>Don&apos;t remind me again</source>
        <translation>Don&apos;t remind me again</translation>
    </message>
</context>
<context>
    <name>CCameraShowSDCardControl</name>
    <message>
        <source>Rewind</source>
        <translation>Rewind</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>Play</translation>
    </message>
    <message>
        <source>Fast Forward</source>
        <translation>Fast Forward</translation>
    </message>
    <message>
        <source>Zoom In</source>
        <translation>Zoom In</translation>
    </message>
    <message>
        <source>Zoom Out</source>
        <translation>Zoom Out</translation>
    </message>
</context>
<context>
    <name>CCloudStorageDownloadMgr</name>
    <message>
        <source>lang_keyword_defaultcameraname</source>
        <translation>Ombra Smart Camera</translation>
    </message>
</context>
<context>
    <name>CCloudStorageWatchFailWidget</name>
    <message>
        <source>Require PIN to access camera,enter your PIN</source>
        <translation>This camera requires a PIN. Enter your PIN.</translation>
    </message>
    <message>
        <source>Incorrect PIN. %1 attempted, %2 remaining.</source>
        <translation>Incorrect PIN. %1 attempted, %2 remaining.</translation>
    </message>
    <message>
        <source>You have entered an incorrect PIN code 5 times
Please try again in %1 minutes or reset the camera</source>
        <translation>You have entered an incorrect PIN code 5 times
Please try again in %1 minutes or reset the camera</translation>
    </message>
    <message>
        <source>Send Http Fail(%1)</source>
        <translation>Send Http Fail(%1)</translation>
    </message>
</context>
<context>
    <name>CDlgCloudStorageWatchLeadBuy</name>
    <message>
        <source>Renew</source>
        <translation>Renew</translation>
    </message>
</context>
<context>
    <name>CListWidgetItemShowCloudStorageDownload</name>
    <message>
        <source>lang_keyword_defaultcameraname</source>
        <translation>Ombra Smart Camera</translation>
    </message>
    <message>
        <source>Waiting for download</source>
        <translation>Waiting for download</translation>
    </message>
    <message>
        <source>Download in progress</source>
        <translation>Download in progress</translation>
    </message>
    <message>
        <source>Download complete</source>
        <translation>Download complete</translation>
    </message>
    <message>
        <source>Download failed</source>
        <translation>Download failed</translation>
    </message>
</context>
<context>
    <name>CListWidgetItemShowDevice</name>
    <message>
        <source>Offline time:</source>
        <translation>Offline time:</translation>
    </message>
    <message>
        <source>Edit group</source>
        <translation>Edit group</translation>
    </message>
    <message>
        <source>Cancel group</source>
        <translation>Delete group</translation>
    </message>
</context>
<context>
    <name>CLogicHttpBase</name>
    <message>
        <source>Your login session has expired, please log in again</source>
        <translation>Your login session has expired, please log in again</translation>
    </message>
</context>
<context>
    <name>CLogicUpdate</name>
    <message>
        <source>The downloaded update could not be verified and was deleted.</source>
        <translation>The downloaded update could not be verified and was deleted.</translation>
    </message>
    <message>
        <source>The update could not be started.</source>
        <translation>The update could not be started.</translation>
    </message>
</context>
<context>
    <name>CMenuSelectCloudStoragePlaySpeed</name>
    <message>
        <source>32X</source>
        <translation>32X</translation>
    </message>
    <message>
        <source>16X</source>
        <translation>16X</translation>
    </message>
    <message>
        <source>8X</source>
        <translation>8X</translation>
    </message>
    <message>
        <source>4X</source>
        <translation>4X</translation>
    </message>
    <message>
        <source>1X</source>
        <translation>1X</translation>
    </message>
</context>
<context>
    <name>CMenuSelectSDCardPlaySpeed</name>
    <message>
        <source>8X</source>
        <translation>8X</translation>
    </message>
    <message>
        <source>4X</source>
        <translation>4X</translation>
    </message>
    <message>
        <source>1X</source>
        <translation>1X</translation>
    </message>
</context>
<context>
    <name>CMenuSelectVideoResolution</name>
    <message>
        <source>HD</source>
        <translation>HD</translation>
    </message>
    <message>
        <source>SD</source>
        <translation>SD</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>Auto</translation>
    </message>
</context>
<context>
    <name>CPBaseCameraStateMgr</name>
    <message>
        <source>This is as far as I can go!</source>
        <translation>This is as far as I can go!</translation>
    </message>
    <message>
        <source>Video quality will be lowered because the network is busy</source>
        <translation>Video quality will be lowered because the network is busy</translation>
    </message>
</context>
<context>
    <name>CUIAlertMsgListFilterSet</name>
    <message>
        <source>All Activities</source>
        <translation>All Activities</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>Select All</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>All Cameras</source>
        <translation>All Cameras</translation>
    </message>
</context>
<context>
    <name>CUIBindDeviceMain</name>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Please wait 20 seconds&lt;br/&gt;until you hear&amp;quot; Waiting to connect&amp;quot;.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Please wait 20 seconds&lt;br/&gt;until you hear &amp;quot;Waiting to connect&amp;quot;.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>If you did not hear anything, tap here</source>
        <translation>If you did not hear anything, tap here</translation>
    </message>
    <message>
        <source>I heard &quot;Waiting to connect&quot;</source>
        <translation>I heard &quot;Waiting to connect&quot;</translation>
    </message>
    <message>
        <source>Please enter Wifi name</source>
        <translation>Please enter Wi-Fi name</translation>
    </message>
    <message>
        <source>Note: Please make sure your device supports 5G Wi-Fi.</source>
        <translation>Note: The camera does not support 5G Wi-Fi; use a 2.4G network.</translation>
    </message>
    <message>
        <source>Please enter password</source>
        <translation>Please enter password</translation>
    </message>
    <message>
        <source>Tips: Place camera close to the router.</source>
        <translation>Tips: Place camera close to the router.</translation>
    </message>
    <message>
        <source>Minimum network requirement</source>
        <translation>Minimum network requirement</translation>
    </message>
    <message>
        <source>Please choose Wi-Fi</source>
        <translation>Please choose Wi-Fi</translation>
    </message>
    <message>
        <source>Reset the camera</source>
        <translation>Reset the camera</translation>
    </message>
    <message>
        <source>Use a pin to push the reset button &lt;br/&gt;down for a few seconds.</source>
        <translation>Use a pin to push the reset button &lt;br/&gt;down for a few seconds.</translation>
    </message>
    <message>
        <source>Reset is successful</source>
        <translation>Reset is successful</translation>
    </message>
    <message>
        <source>QR code faces camera directly</source>
        <translation>QR code faces camera directly</translation>
    </message>
    <message>
        <source>Invalid QR Code</source>
        <translation>Invalid QR Code</translation>
    </message>
    <message>
        <source>Press to refresh</source>
        <translation>Press to refresh</translation>
    </message>
    <message>
        <source>If you hear &quot;QR Code scan is successful&quot;, please press next</source>
        <translation>If you hear &quot;QR Code scan is successful&quot;, please press next</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Next</translation>
    </message>
    <message>
        <source>Retrieving Pairing Status</source>
        <translation>Retrieving Pairing Status</translation>
    </message>
    <message>
        <source>Pairing process takes about 1-2 minutes Please wait...</source>
        <translation>Pairing takes about 1-2 minutes. Please wait...</translation>
    </message>
    <message>
        <source>I heard &quot;Wi-Fi password error&quot;</source>
        <translation>I heard &quot;Wi-Fi password error&quot;</translation>
    </message>
    <message>
        <source>I heard &quot;Invaid QR code&quot;?</source>
        <translation>I heard &quot;Invalid QR code&quot;?</translation>
    </message>
    <message>
        <source>Congratulations!</source>
        <translation>Congratulations!</translation>
    </message>
    <message>
        <source>Camera name</source>
        <translation>Camera name</translation>
    </message>
    <message>
        <source>Living room</source>
        <translation>Living room</translation>
    </message>
    <message>
        <source>Bedroom</source>
        <translation>Bedroom</translation>
    </message>
    <message>
        <source>Kitchen</source>
        <translation>Kitchen</translation>
    </message>
    <message>
        <source>Garden</source>
        <translation>Garden</translation>
    </message>
    <message>
        <source>Front door</source>
        <translation>Front door</translation>
    </message>
    <message>
        <source>Patio</source>
        <translation>Patio</translation>
    </message>
    <message>
        <source>Office</source>
        <translation>Office</translation>
    </message>
    <message>
        <source>Storage</source>
        <translation>Storage</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Fail to load
Please reset the camera</source>
        <translation>Fail to load
Please reset the camera</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Reset</translation>
    </message>
    <message>
        <source>Make sure connecting to non-5G WiFi bands, 
 and also providing valid WiFi password</source>
        <translation>Make sure the Wi-Fi is not a 5G band, 
 and that the Wi-Fi password is correct</translation>
    </message>
    <message>
        <source>Type your password again.</source>
        <translation>Type your password again.</translation>
    </message>
    <message>
        <source>Weak WiFi signal, please move device or cell phone 
 closer to WiFi router, or try rebooting WiFi router</source>
        <translation>Weak Wi-Fi signal, please move the camera or phone 
 closer to the Wi-Fi router, or try restarting the router</translation>
    </message>
    <message>
        <source>Disable MAC address filtering or blacklist 
 disable AP isolation 
 disable invisible SSID</source>
        <translation>Disable MAC address filtering or blacklist 
 disable AP isolation 
 disable invisible SSID</translation>
    </message>
    <message>
        <source>If device has not been used for a while, 
 you need manually upgrade firmware 
 to latest version. please visit 
 www.omdesk.example/firmware for latest firmware 
 and upgrade instructions</source>
        <translation>If device has not been used for a while, 
 you need manually upgrade firmware 
 to latest version. please visit 
 www.omdesk.example/firmware for latest firmware 
 and upgrade instructions</translation>
    </message>
    <message>
        <source>Generate QRCode Fail</source>
        <translation>Generate QRCode Fail</translation>
    </message>
    <message>
        <source>Change Camera name fail</source>
        <translation>Change Camera name fail</translation>
    </message>
    <message>
        <source>Wifi name can not empty</source>
        <translation>The Wi-Fi name cannot be empty</translation>
    </message>
    <message>
        <source>Camera name can not be empty</source>
        <translation>Camera name can not be empty</translation>
    </message>
</context>
<context>
    <name>CUIButtonSelectValidDate</name>
    <message>
        <source>Activity alerts will only be saved for 7 days</source>
        <translation>Activity alerts will only be saved for 7 days</translation>
    </message>
    <message>
        <source>The date you selected is not in the storage time range</source>
        <translation>The date you selected is not in the storage time range</translation>
    </message>
</context>
<context>
    <name>CUICalendarSelectValidDate</name>
    <message>
        <source>Sun</source>
        <translation>Sun</translation>
    </message>
    <message>
        <source>Mon</source>
        <translation>Mon</translation>
    </message>
    <message>
        <source>Tue</source>
        <translation>Tue</translation>
    </message>
    <message>
        <source>Wed</source>
        <translation>Wed</translation>
    </message>
    <message>
        <source>Thu</source>
        <translation>Thu</translation>
    </message>
    <message>
        <source>Fri</source>
        <translation>Fri</translation>
    </message>
    <message>
        <source>Sat</source>
        <translation>Sat</translation>
    </message>
</context>
<context>
    <name>CUICalendarSelectValidDateCloudStorage</name>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Service valid: %1 - %2</source>
        <translation>Service valid: %1 - %2</translation>
    </message>
    <message>
        <source>RI Divad Service subscription has expired</source>
        <translation>RI Divad Service subscription has expired</translation>
    </message>
    <message>
        <source>%1 days left on your service subscription</source>
        <translation>%1 days left on your service subscription</translation>
    </message>
</context>
<context>
    <name>CUICalendarSelectValidDateSDCard</name>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Select microSD card playback date</source>
        <translation>Select microSD card playback date</translation>
    </message>
</context>
<context>
    <name>CUICameraGroupCreate</name>
    <message>
        <source>Pick your cameras to view:</source>
        <translation>Pick your cameras to view:</translation>
    </message>
    <message>
        <source>Enter the group name</source>
        <translation>Enter the group name</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>View up to %1 cameras simultaneously</source>
        <translation>View up to %1 cameras simultaneously</translation>
    </message>
    <message>
        <source>Please enter group name</source>
        <translation>Please enter group name</translation>
    </message>
</context>
<context>
    <name>CUICameraGroupCreateSelectType</name>
    <message>
        <source>Choose your viewing preference</source>
        <translation>Choose your viewing preference</translation>
    </message>
    <message>
        <source>4-Camera Feed</source>
        <translation>4-Camera Feed</translation>
    </message>
    <message>
        <source>9-Camera Feed</source>
        <translation>9-Camera Feed</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>CUICameraShowCloudStorageSelectTimeTip</name>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>CUICameraShowLocalRecordTip</name>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>The video has recorded %1:%2:%3</source>
        <translation>The video has recorded %1:%2:%3</translation>
    </message>
</context>
<context>
    <name>CUICameraShowMainWidget</name>
    <message>
        <source>Full screen</source>
        <translation>Full screen</translation>
    </message>
    <message>
        <source>Restore</source>
        <translation>Restore</translation>
    </message>
    <message>
        <source>Close Live Window</source>
        <translation>Close Live Window</translation>
    </message>
    <message>
        <source> Seconds</source>
        <translation> Seconds</translation>
    </message>
</context>
<context>
    <name>CUICameraShowNotifyPauseVideo</name>
    <message>
        <source>Pause</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Remain on</source>
        <translation>Remain on</translation>
    </message>
    <message>
        <source>You have been inactive for 30 minutes. Do you wish to continue?(%1)</source>
        <translation>You have been inactive for 30 minutes. Do you wish to continue?(%1)</translation>
    </message>
</context>
<context>
    <name>CUICameraVideoShowCommonTip</name>
    <message>
        <source>Can&apos;t move any more</source>
        <translation>Can&apos;t move any more</translation>
    </message>
</context>
<context>
    <name>CUICloudStorageBuy</name>
    <message>
        <source>Load Fail</source>
        <translation>Load Fail</translation>
    </message>
    <message>
        <source>lang_keyword_cloudstoragebuyhasorder</source>
        <translation>You have an unfinished order, please pay for it on your phone</translation>
    </message>
    <message>
        <source>lang_keyword_cloudstoragebuycreateorderfail</source>
        <translation>Failed to create the order</translation>
    </message>
    <message>
        <source>lang_keyword_cloudstoragebuychargeconvertcodeinvalid</source>
        <translation>Invalid service code, please try again</translation>
    </message>
    <message>
        <source>lang_keyword_cloudstoragebuychargeconvertgetstatefail</source>
        <translation>Failed to get the service code status</translation>
    </message>
    <message>
        <source>lang_keyword_cloudstoragebuyservicedes</source>
        <translation>You are redeeming: %1 of %2-day rolling cloud recording</translation>
    </message>
    <message>
        <source>lang_keyword_cloudstoragebuyservicetimedes</source>
        <translation>Service period: %1/%2/%3-%4/%5/%6</translation>
    </message>
    <message>
        <source>%1
%2</source>
        <translation>%1
%2</translation>
    </message>
    <message>
        <source>lang_keyword_cloudstoragebuymakesureuseservicecode</source>
        <translation>Use service code</translation>
    </message>
    <message>
        <source>lang_keyword_cloudstoragebuysendhttpfail</source>
        <translation>Failed to send the request</translation>
    </message>
    <message>
        <source>lang_keyword_cloudstoragebuyresultunkown</source>
        <translation>Your payment has not been received yet. If you have
paid, please wait a moment or contact customer service</translation>
    </message>
    <message>
        <source>lang_keyword_cloudstoragebuypayfail</source>
        <translation>Payment failed</translation>
    </message>
</context>
<context>
    <name>CUICloudStorageBuyChargeUse</name>
    <message>
        <source>选择设备</source>
        <translation>Choose a camera</translation>
    </message>
    <message>
        <source>服务码：</source>
        <translation>Service code:</translation>
    </message>
    <message>
        <source>请输入18位服务码</source>
        <translation>Enter the 18-digit service code</translation>
    </message>
    <message>
        <source>查看详情&gt;</source>
        <translation>View details&gt;</translation>
    </message>
    <message>
        <source>兑换</source>
        <translation>Redeem</translation>
    </message>
    <message>
        <source>&lt;p style=&quot;color:#999999; font-size:10pt; margin:0;&quot;&gt;服务说明：&lt;/p&gt;&lt;p style=&quot;color:#999999; font-size:10pt; margin:0;&quot;&gt;1、使用云存储服务，每台设备至少需要4M带宽，请确保您的网络符合要求&lt;/p&gt;&lt;p style=&quot;color:#999999; font-size:10pt; margin:0;&quot;&gt;2、如您暂停使用云存储，服务时间不延长&lt;/p&gt;&lt;p style=&quot;color:#999999; font-size:10pt; margin:0;&quot;&gt;3、云存储服务和账号绑定， 拥有云存储服务的设备绑定至新账号时将无法继续享受服务&lt;/p&gt;</source>
        <translation>&lt;p style=&quot;color:#999999; font-size:10pt; margin:0;&quot;&gt;Service notes:&lt;/p&gt;&lt;p style=&quot;color:#999999; font-size:10pt; margin:0;&quot;&gt;1. Each camera needs at least 4 Mbps of bandwidth for cloud storage.&lt;/p&gt;&lt;p style=&quot;color:#999999; font-size:10pt; margin:0;&quot;&gt;2. Pausing cloud storage does not extend the service period.&lt;/p&gt;&lt;p style=&quot;color:#999999; font-size:10pt; margin:0;&quot;&gt;3. Cloud storage stays with the account: a camera bound to a new account loses it.&lt;/p&gt;</translation>
    </message>
</context>
<context>
    <name>CUICloudStorageBuyChargeUseSuccess</name>
    <message>
        <source>服务码兑换成功</source>
        <translation>Service code redeemed</translation>
    </message>
    <message>
        <source>现在体验</source>
        <translation>Try it now</translation>
    </message>
</context>
<context>
    <name>CUICloudStorageBuyCouponItem</name>
    <message>
        <source>￥</source>
        <translation>¥</translation>
    </message>
    <message>
        <source>无金额门槛</source>
        <translation>No minimum</translation>
    </message>
    <message>
        <source>lang_keyword_cloudstoragecoupondiscountdes</source>
        <translation>For ¥%1</translation>
    </message>
    <message>
        <source>lang_keyword_cloudstoragecouponshiyongwhat</source>
        <translation>%1 (%2-day rolling cloud recording)</translation>
    </message>
    <message>
        <source>lang_keyword_cloudstoragecouponshiyongsame</source>
        <translation>Valid for the same plan</translation>
    </message>
    <message>
        <source>lang_keyword_cloudstoragecoupontongyong</source>
        <translation>All plans</translation>
    </message>
    <message>
        <source>lang_keyword_cloudstoragecouponquanbushiyong</source>
        <translation>Valid for all plans</translation>
    </message>
    <message>
        <source>%1/%2/%3-%4/%5/%6</source>
        <translation>%1/%2/%3-%4/%5/%6</translation>
    </message>
</context>
<context>
    <name>CUICloudStorageBuyProductConfirm</name>
    <message>
        <source>设备名称：</source>
        <translation>Camera name:</translation>
    </message>
    <message>
        <source>购买服务：</source>
        <translation>Service:</translation>
    </message>
    <message>
        <source>服务时间：</source>
        <translation>Service period:</translation>
    </message>
    <message>
        <source>优惠券：</source>
        <translation>Coupon:</translation>
    </message>
    <message>
        <source>合计：</source>
        <translation>Total:</translation>
    </message>
    <message>
        <source>下一步</source>
        <translation>Next</translation>
    </message>
    <message>
        <source>lang_keyword_cloudstorageproductconfirmdevicename</source>
        <translation>Camera name: %1</translation>
    </message>
    <message>
        <source>lang_keyword_cloudstoragebuyproductconfirmservicename</source>
        <translation>Service: %1 of %2-day rolling cloud recording</translation>
    </message>
    <message>
        <source>lang_keyword_cloudstoragebuyproductconfirmservicetime</source>
        <translation>Service period: %1/%2/%3-%4/%5/%6</translation>
    </message>
    <message>
        <source>lang_keyword_cloudstoragebuyproductconfirmserviceprive</source>
        <translation>Amount to pay: ¥%1</translation>
    </message>
    <message>
        <source>lang_keyword_cloudstoragebuyproductconfirmnocoupon</source>
        <translation>0 coupons available</translation>
    </message>
    <message numerus="yes">
        <source>lang_keyword_cloudstoragebuyproductconfirmhasconpon</source>
        <translation>
            <numerusform>%n coupon available</numerusform>
            <numerusform>%n coupons available</numerusform>
        </translation>
    </message>
    <message>
        <source>lang_keyword_cloudstoragebuyproductconfirmneedprice</source>
        <translation>¥%1</translation>
    </message>
    <message>
        <source>lang_keyword_cloudstoragebuyproductconfirmdiscount</source>
        <translation>Discount: ¥0</translation>
    </message>
    <message>
        <source>lang_keyword_cloudstoragebuyproductconfirmdiscountsame</source>
        <translation>Discount: ¥%1</translation>
    </message>
</context>
<context>
    <name>CUICloudStorageBuyProducts</name>
    <message>
        <source>服务码兑换通道&gt;</source>
        <translation>Redeem a service code&gt;</translation>
    </message>
    <message>
        <source>选择设备</source>
        <translation>Choose a camera</translation>
    </message>
    <message>
        <source>选择录制时间</source>
        <translation>Choose the recording time</translation>
    </message>
    <message>
        <source>滚动记录所选天数的移动视频到云端</source>
        <translation>Motion videos of the chosen days in the cloud</translation>
    </message>
    <message>
        <source>选择服务时长</source>
        <translation>Choose the service duration</translation>
    </message>
    <message>
        <source>当前购买服务起止时间:</source>
        <translation>Period of this purchase:</translation>
    </message>
    <message>
        <source>&lt;p style=&quot;color:#999999; font-size:10pt; margin:0&quot;&gt;服务说明：&lt;/p&gt;&lt;p style=&quot;color:#999999; font-size:10pt; margin:0&quot;&gt;1、使用云存储服务，每台设备至少需要4M带宽，请确保您的网络符合要求&lt;/p&gt;&lt;p style=&quot;color:#999999; font-size:10pt; margin:0&quot;&gt;2、如您暂停使用云存储，服务时间不延长&lt;/p&gt;&lt;p style=&quot;color:#999999; font-size:10pt; margin:0&quot;&gt;3、云存储服务和账号绑定， 拥有云存储服务的设备绑定至新账号时将无法继续享受服务&lt;/p&gt;</source>
        <translation>&lt;p style=&quot;color:#999999; font-size:10pt; margin:0&quot;&gt;Service notes:&lt;/p&gt;&lt;p style=&quot;color:#999999; font-size:10pt; margin:0&quot;&gt;1. Each camera needs at least 4 Mbps of bandwidth for cloud storage.&lt;/p&gt;&lt;p style=&quot;color:#999999; font-size:10pt; margin:0&quot;&gt;2. Pausing cloud storage does not extend the service period.&lt;/p&gt;&lt;p style=&quot;color:#999999; font-size:10pt; margin:0&quot;&gt;3. Cloud storage stays with the account: a camera bound to a new account loses it.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>查看详情&gt;</source>
        <translation>View details&gt;</translation>
    </message>
    <message>
        <source>我已同意</source>
        <translation>I agree to</translation>
    </message>
    <message>
        <source>《服务协议》</source>
        <translation>the Terms of Service</translation>
    </message>
    <message>
        <source>下一步</source>
        <translation>Next</translation>
    </message>
    <message>
        <source>lang_keyword_cloudstoragebuyproductsservicedes</source>
        <translation>Service period of this purchase: %1/%2/%3-%4/%5/%6</translation>
    </message>
</context>
<context>
    <name>CUICloudStorageBuyProductsDayItem</name>
    <message>
        <source>天滚动云录制</source>
        <translation>-day rolling</translation>
    </message>
    <message>
        <source>lang_keyword_cloudstoragebuyproductsdayitemservicedes</source>
        <translation>Keeps the last %1 days</translation>
    </message>
</context>
<context>
    <name>CUICloudStorageBuyProductsPriceItem</name>
    <message>
        <source>lang_keyword_cloudstoragebuyproductspriceitemzhekou</source>
        <translation>Save ¥%1</translation>
    </message>
</context>
<context>
    <name>CUICloudStorageBuyScanQRCode</name>
    <message>
        <source>订单支付</source>
        <translation>Pay for the order</translation>
    </message>
    <message>
        <source>点击刷新二维码</source>
        <translation>Click to refresh the QR code</translation>
    </message>
    <message>
        <source>请打开手机支付宝扫码支付</source>
        <translation>Scan with Alipay on your phone to pay</translation>
    </message>
    <message>
        <source>我已完成支付</source>
        <translation>I have paid</translation>
    </message>
    <message>
        <source>lang_keyword_cloudstoragebuyscanqrcodeservicedes</source>
        <translation>%1 of %2-day rolling cloud recording</translation>
    </message>
</context>
<context>
    <name>CUICloudStorageBuySuccess</name>
    <message>
        <source>开始体验</source>
        <translation>Start now</translation>
    </message>
    <message>
        <source>lang_keyword_cloudstoragebuysuccessordernumber</source>
        <translation>Order number: %1</translation>
    </message>
    <message>
        <source>lang_keyword_cloudstoragebuysuccessordertime</source>
        <translation>Order time: %1</translation>
    </message>
    <message>
        <source>lang_keyword_cloudstoragebuysuccessdevicename</source>
        <translation>Camera name: %1</translation>
    </message>
    <message>
        <source>lang_keyword_cloudstoragebuysuccessservicedes</source>
        <translation>Service: %1 of %2-day rolling cloud recording</translation>
    </message>
    <message>
        <source>lang_keyword_cloudstoragebuysuccessservictime</source>
        <translation>Service period: %1/%2/%3-%4/%5/%6</translation>
    </message>
    <message>
        <source>lang_keyword_cloudstoragebuysuccessprice</source>
        <translation>¥%1</translation>
    </message>
    <message>
        <source>lang_keyword_cloudstoragebuysuccessneedprice</source>
        <translation>Amount paid: %1</translation>
    </message>
    <message>
        <source>lang_keyword_cloudstoragebuysuccessneedpricehascoupon</source>
        <translation>Amount paid: %1&lt;span style=&quot; color:#ff5500;&quot;&gt;(%2)&lt;/span&gt;</translation>
    </message>
    <message>
        <source>lang_keyword_cloudstoragebuysuccessdiscount</source>
        <translation>Discount: ¥%1</translation>
    </message>
</context>
<context>
    <name>CUICloudStorageDownload</name>
    <message>
        <source>No video waiting to be downloaded</source>
        <translation>No video waiting to be downloaded</translation>
    </message>
    <message>
        <source>Empty download records</source>
        <translation>Empty download records</translation>
    </message>
</context>
<context>
    <name>CUICloudStorageImageShow</name>
    <message>
        <source>Cloud Image</source>
        <translation>AI Cloud Search</translation>
    </message>
    <message>
        <source>empty</source>
        <translation>No AI cloud pictures on this day</translation>
    </message>
    <message>
        <source>load fail</source>
        <translation>Loading failed</translation>
    </message>
    <message>
        <source>Evening</source>
        <translation>Evening</translation>
    </message>
    <message>
        <source>Afternoon</source>
        <translation>Afternoon</translation>
    </message>
    <message>
        <source>Morning</source>
        <translation>Morning</translation>
    </message>
    <message>
        <source>Early morning</source>
        <translation>Early morning</translation>
    </message>
</context>
<context>
    <name>CUICloudStorageWatchMain</name>
    <message>
        <source>Thumbnail</source>
        <translation>Thumbnail</translation>
    </message>
    <message>
        <source>Go back to live</source>
        <translation>Go back to live</translation>
    </message>
    <message>
        <source>Taking photo</source>
        <translation>Taking photo</translation>
    </message>
    <message>
        <source>Download</source>
        <translation>Download</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>Mute</source>
        <translation>Mute</translation>
    </message>
    <message>
        <source>Unmute</source>
        <translation>Unmute</translation>
    </message>
    <message>
        <source>Restore</source>
        <translation>Restore</translation>
    </message>
    <message>
        <source>Full screen</source>
        <translation>Full screen</translation>
    </message>
    <message>
        <source>speed</source>
        <translation>speed</translation>
    </message>
    <message>
        <source>disconnected</source>
        <translation>disconnected</translation>
    </message>
    <message>
        <source>Connecting</source>
        <translation>Connecting</translation>
    </message>
    <message>
        <source>Secured download in progress...</source>
        <translation>Secured download in progress...</translation>
    </message>
    <message>
        <source>Videos download in progress...</source>
        <translation>Videos download in progress...</translation>
    </message>
    <message>
        <source>Not Support</source>
        <translation>Not Support</translation>
    </message>
    <message>
        <source>Your firmware does not support cloud storage, &lt;br/&gt;Please update your firmware.&lt;a href=&quot;HowToUpdateFirmware&quot;&gt;&lt;span style=&quot; text-decoration: underline; color:#C09D3A;&quot;&gt;How to update？&lt;/span&gt;&lt;/a&gt;</source>
        <translation>Your firmware does not support cloud storage, &lt;br/&gt;Please update your firmware.&lt;a href=&quot;HowToUpdateFirmware&quot;&gt;&lt;span style=&quot; text-decoration: underline; color:#C09D3A;&quot;&gt;How to update?&lt;/span&gt;&lt;/a&gt;</translation>
    </message>
    <message>
        <source>Not purchased</source>
        <translation>Not purchased</translation>
    </message>
    <message>
        <source>RI Divad is not currently activated on this camera.&lt;br/&gt;&lt;a href=&quot;cloudstoragewatchnoneleadtobuy&quot;&gt;&lt;span style=&quot; text-decoration: underline; color:#C09D3A;&quot;&gt;Subscribe for  RI Divad now!&lt;/span&gt;&lt;/a&gt;</source>
        <translation>RI Divad is not currently activated on this camera.&lt;br/&gt;&lt;a href=&quot;cloudstoragewatchnoneleadtobuy&quot;&gt;&lt;span style=&quot; text-decoration: underline; color:#C09D3A;&quot;&gt;Subscribe for  RI Divad now!&lt;/span&gt;&lt;/a&gt;</translation>
    </message>
    <message>
        <source>RI Divad is not currently activated on this camera
Subscribe for  RI Divad now!</source>
        <translation>RI Divad is not currently activated on this camera
Subscribe for  RI Divad now!</translation>
    </message>
    <message>
        <source>Expired</source>
        <translation>Expired</translation>
    </message>
    <message>
        <source>Current service has expired</source>
        <translation>Current service has expired</translation>
    </message>
    <message>
        <source>Unable to connect</source>
        <translation>Unable to connect</translation>
    </message>
    <message>
        <source>Fail to play</source>
        <translation>Fail to play</translation>
    </message>
    <message>
        <source>No videos uploaded to RI Divad today&lt;br/&gt;&lt;a href=&quot;cloudstorageSelectDay&quot;&gt;&lt;span style=&quot; text-decoration: underline; color:#C09D3A;&quot;&gt;Re-select the date&lt;/span&gt;&lt;/a&gt;or&lt;a href=&quot;cloudstorageGoBackToLive&quot;&gt;&lt;span style=&quot; text-decoration: underline; color:#C09D3A;&quot;&gt;Back to the live video&lt;/span&gt;&lt;/a&gt;</source>
        <translation>No videos were uploaded to RI Divad on this day&lt;br/&gt;&lt;a href=&quot;cloudstorageSelectDay&quot;&gt;&lt;span style=&quot; text-decoration: underline; color:#C09D3A;&quot;&gt;Choose another date&lt;/span&gt;&lt;/a&gt; or &lt;a href=&quot;cloudstorageGoBackToLive&quot;&gt;&lt;span style=&quot; text-decoration: underline; color:#C09D3A;&quot;&gt;go back to the live video&lt;/span&gt;&lt;/a&gt;</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>No more videos from today&lt;br/&gt;&lt;a href=&quot;cloudstorageSelectDay&quot;&gt;&lt;span style=&quot; text-decoration: underline; color:#C09D3A;&quot;&gt;Re-select the date&lt;/span&gt;&lt;/a&gt;or&lt;a href=&quot;cloudstorageGoBackToLive&quot;&gt;&lt;span style=&quot; text-decoration: underline; color:#C09D3A;&quot;&gt;Back to the live video&lt;/span&gt;&lt;/a&gt;</source>
        <translation>No more videos on this day&lt;br/&gt;&lt;a href=&quot;cloudstorageSelectDay&quot;&gt;&lt;span style=&quot; text-decoration: underline; color:#C09D3A;&quot;&gt;Choose another date&lt;/span&gt;&lt;/a&gt; or &lt;a href=&quot;cloudstorageGoBackToLive&quot;&gt;&lt;span style=&quot; text-decoration: underline; color:#C09D3A;&quot;&gt;go back to the live video&lt;/span&gt;&lt;/a&gt;</translation>
    </message>
    <message>
        <source>Please choose this camera from the VO Dedi Roz in your phone, &lt;br/&gt;and click&lt;span style=&quot;color:#C09D3A;&quot;&gt;settings-Camera Settings-Firmware Version&lt;/span&gt;&lt;br/&gt;to update the firmware.</source>
        <translation>Please choose this camera from the VO Dedi Roz in your phone, &lt;br/&gt;and click&lt;span style=&quot;color:#C09D3A;&quot;&gt;settings-Camera Settings-Firmware Version&lt;/span&gt;&lt;br/&gt;to update the firmware.</translation>
    </message>
    <message>
        <source>How to update?</source>
        <translation>How to update?</translation>
    </message>
    <message>
        <source>lang_keyword_cloudstoragewatchmainnotfindthedevice</source>
        <translation>Your camera has been unbound from this account</translation>
    </message>
    <message>
        <source>Play the video at the select time</source>
        <translation>Playing the video from the selected time</translation>
    </message>
    <message>
        <source>Taking photo failed</source>
        <translation>Taking photo failed</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Your photo has been saved to</source>
        <translation>Your photo has been saved to</translation>
    </message>
    <message>
        <source>Opening folder</source>
        <translation>Opening folder</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Don&apos;t remind me again</source>
        <translation>Don&apos;t remind me again</translation>
    </message>
</context>
<context>
    <name>CUIDeviceInfo</name>
    <message>
        <source>Camera Settings</source>
        <translation>Camera Settings</translation>
    </message>
    <message>
        <source>Camera Name:</source>
        <translation>Camera Name:</translation>
    </message>
    <message>
        <source>ID:</source>
        <translation>ID:</translation>
    </message>
    <message>
        <source>Group Name:</source>
        <translation>Group Name:</translation>
    </message>
    <message>
        <source>Camera Information:</source>
        <translation>Camera Information:</translation>
    </message>
    <message>
        <source>There are no active cameras
selected
Please select a camera to view
in the list</source>
        <translation>There are no active cameras
selected
Please select a camera to view
in the list</translation>
    </message>
    <message>
        <source>Live Feeds:%1</source>
        <translation>Live Feeds:%1</translation>
    </message>
</context>
<context>
    <name>CUIDeviceInfoCameraGroupItem</name>
    <message>
        <source>Camera Name:</source>
        <translation>Camera Name:</translation>
    </message>
    <message>
        <source>ID:</source>
        <translation>ID:</translation>
    </message>
</context>
<context>
    <name>CUIFeedBack</name>
    <message>
        <source>Feedback</source>
        <translation>Feedback</translation>
    </message>
    <message>
        <source>Contact info required!</source>
        <translation>Contact info required!</translation>
    </message>
    <message>
        <source>Send system log</source>
        <translation>Send system log</translation>
    </message>
    <message>
        <source>Submit</source>
        <translation>Submit</translation>
    </message>
    <message>
        <source>Thanks for your feedback. We are constantly improving our products and we appreciate your suggestions</source>
        <translation>Thanks for your feedback. We are constantly improving our products and we appreciate your suggestions</translation>
    </message>
    <message>
        <source>Please enter your questions or suggestions</source>
        <translation>Please enter your questions or suggestions</translation>
    </message>
    <message>
        <source>Submit successful, thank you!</source>
        <translation>Submit successful, thank you!</translation>
    </message>
    <message>
        <source>Unable to submit</source>
        <translation>Unable to submit</translation>
    </message>
</context>
<context>
    <name>CUILoginQRCode</name>
    <message>
        <source>Generate QR Code</source>
        <translation>Generate QR Code</translation>
    </message>
    <message>
        <source>Unable to load
Please press &quot;Refresh&quot;</source>
        <translation>Unable to load
Please press &quot;Refresh&quot;</translation>
    </message>
    <message>
        <source>Current QR Code
has expired
Please press &quot;Refresh&quot;</source>
        <translation>Current QR Code
has expired
Please press &quot;Refresh&quot;</translation>
    </message>
</context>
<context>
    <name>CUILoginQRCodePage</name>
    <message>
        <source>Please scan QR Code with your phone</source>
        <translation>Please scan QR Code with your phone</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <source>Log in to VO Dedi roz on your phone</source>
        <translation>Log in to VO Dedi roz on your phone</translation>
    </message>
</context>
<context>
    <name>CUIMainFrameAlertMsgList</name>
    <message>
        <source>All Activities</source>
        <translation>All Activities</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <source>Unable to download</source>
        <translation>Unable to download</translation>
    </message>
    <message>
        <source>No Alerts Today</source>
        <translation>No Alerts Today</translation>
    </message>
    <message>
        <source>You do not have any camera 
paired to this account
pair a DE Divo/Redi camera 
on your mobile app first</source>
        <translation>You do not have any camera 
paired to this account
pair a DE Divo/Redi camera 
on your mobile app first</translation>
    </message>
    <message>
        <source>Search Activities</source>
        <translation>Search Activities</translation>
    </message>
</context>
<context>
    <name>CUIMainFrameCloudStorageList</name>
    <message>
        <source>我的云存储</source>
        <translation>My cloud storage</translation>
    </message>
    <message>
        <source>刷新</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <source>获取云存储列表失败</source>
        <translation>Failed to get the cloud-storage list</translation>
    </message>
    <message>
        <source>没有开通云存储的设备</source>
        <translation>No camera has cloud storage</translation>
    </message>
    <message>
        <source>lang_keyword_cloudstoragebuycloudstoragelisttip</source>
        <translation>Buy cloud storage</translation>
    </message>
    <message>
        <source>lang_keyword_cloudstoragebuycloudstoragelistreadme</source>
        <translation>Read about the service &gt;</translation>
    </message>
</context>
<context>
    <name>CUISelectLocation</name>
    <message>
        <source>Select your current country</source>
        <translation>Select your current country</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Select Language</source>
        <translation>Select Language</translation>
    </message>
</context>
<context>
    <name>CUISetDeviceList</name>
    <message>
        <source>All Cameras</source>
        <translation>All Cameras</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>Tap here to add a camera</source>
        <translation>Tap here to add a camera</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Live Feed Group</source>
        <translation>Live Feed Group</translation>
    </message>
    <message>
        <source>Failed to
get Cameras List </source>
        <translation>Failed to
get Cameras List </translation>
    </message>
    <message>
        <source>You do not have any camera 
paired to this account
pair a DE Divo/Redi camera 
on your mobile app first</source>
        <translation>You do not have any camera 
paired to this account
pair a DE Divo/Redi camera 
on your mobile app first</translation>
    </message>
    <message>
        <source>RI Divad subscription &gt;</source>
        <translation>RI Divad subscription &gt;</translation>
    </message>
    <message>
        <source>You can create up to %1 camera groups ,
 you have created the maximum number of groups allowed</source>
        <translation>You can create up to %1 camera groups ,
 you have created the maximum number of groups allowed</translation>
    </message>
</context>
<context>
    <name>CUIUpdateAffirm</name>
    <message>
        <source>ZA Viro Zedodo</source>
        <translation>ZA Viro Zedodo</translation>
    </message>
    <message>
        <source>New Versional Available</source>
        <translation>New Version Available</translation>
    </message>
    <message>
        <source>Download</source>
        <translation>Download</translation>
    </message>
    <message>
        <source>Remind me later</source>
        <translation>Remind me later</translation>
    </message>
</context>
<context>
    <name>CUIUpdateDownload</name>
    <message>
        <source>ZA Viro Zedodo</source>
        <translation>ZA Viro Zedodo</translation>
    </message>
    <message>
        <source>Downloading to the latest version</source>
        <translation>Downloading to the latest version</translation>
    </message>
    <message>
        <source>Try Again</source>
        <translation>Try Again</translation>
    </message>
    <message>
        <source>Downloading</source>
        <translation>Downloading</translation>
    </message>
</context>
<context>
    <name>CUIUserInfoShow</name>
    <message>
        <source>Log out</source>
        <translation>Log out</translation>
    </message>
    <message>
        <source>Get New version</source>
        <translation>Get New version</translation>
    </message>
    <message>
        <source> Camera(s)</source>
        <translation> Camera(s)</translation>
    </message>
    <message>
        <source>Version</source>
        <translation>Version</translation>
    </message>
</context>
<context>
    <name>CUIVQClientCommonSet</name>
    <message>
        <source>Settings</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>Select photo/video path of live video streaming:</source>
        <translation>Select photo/video path of live video streaming:</translation>
    </message>
    <message>
        <source>Change folder</source>
        <translation>Change folder</translation>
    </message>
    <message>
        <source>Select the activity alerts path:</source>
        <translation>Select the activity alerts path:</translation>
    </message>
    <message>
        <source>Select the Cloud Videos path:</source>
        <translation>Select the Cloud Videos path:</translation>
    </message>
    <message>
        <source>Select the Microphone Name:</source>
        <translation>Select the Microphone Name:</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>CUIVQForgotPassword</name>
    <message>
        <source>Reset password</source>
        <translation>Reset password</translation>
    </message>
    <message>
        <source>Enter email</source>
        <translation>Enter email</translation>
    </message>
    <message>
        <source>Code (tap to refresh)</source>
        <translation>Code (tap to refresh)</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Next</translation>
    </message>
    <message>
        <source>Email Security code</source>
        <translation>Email Security code</translation>
    </message>
    <message>
        <source>New password</source>
        <translation>New password</translation>
    </message>
    <message>
        <source>Confirm new password</source>
        <translation>Confirm new password</translation>
    </message>
    <message>
        <source>Password format:8 - 16 characters long, use at least
three of the following types of characters: numbers, 
uppercase characters, lowercase characters, symbols</source>
        <translation>Password format:8 - 16 characters long, use at least
three of the following types of characters: numbers, 
uppercase characters, lowercase characters, symbols</translation>
    </message>
    <message>
        <source>Reset password successfully
 Please login again</source>
        <translation>Reset password successfully
 Please login again</translation>
    </message>
    <message>
        <source>Return</source>
        <translation>Return</translation>
    </message>
    <message>
        <source>Incorrect account format</source>
        <translation>Incorrect account format</translation>
    </message>
    <message>
        <source>Enter verification code</source>
        <translation>Enter verification code</translation>
    </message>
    <message>
        <source>Security code has been sent to your email
%1 
Please verify the code within 10 minutes</source>
        <translation>Security code has been sent to your email
%1 
Please verify the code within 10 minutes</translation>
    </message>
    <message>
        <source>Reset Password Send Email Fail</source>
        <translation>Reset Password Send Email Fail</translation>
    </message>
    <message>
        <source>Enter Email Security code</source>
        <translation>Enter Email Security code</translation>
    </message>
    <message>
        <source>Enter New password</source>
        <translation>Enter New password</translation>
    </message>
    <message>
        <source>Incorrect password format(length between 8-16)</source>
        <translation>Incorrect password format(length between 8-16)</translation>
    </message>
    <message>
        <source>Incorrect password format</source>
        <translation>Incorrect password format</translation>
    </message>
    <message>
        <source>Passwords do not match</source>
        <translation>Passwords do not match</translation>
    </message>
    <message>
        <source>Reset Password Fail</source>
        <translation>Reset Password Fail</translation>
    </message>
</context>
<context>
    <name>CUIVQLogin</name>
    <message>
        <source>Change Language</source>
        <translation>Change Language</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>Remember me</source>
        <translation>Remember me</translation>
    </message>
    <message>
        <source>Forgot password</source>
        <translation>Forgot password</translation>
    </message>
    <message>
        <source>or connect with</source>
        <translation>or connect with</translation>
    </message>
    <message>
        <source>Sign up</source>
        <translation>Sign up</translation>
    </message>
    <message>
        <source>Logging in</source>
        <translation>Logging in</translation>
    </message>
    <message>
        <source>Cancel login</source>
        <translation>Cancel login</translation>
    </message>
    <message>
        <source>Keep me logged in for next 7 days</source>
        <translation>Keep me logged in for next 7 days</translation>
    </message>
    <message>
        <source>Change Location</source>
        <translation>Change Location</translation>
    </message>
    <message>
        <source>click</source>
        <translation>click</translation>
    </message>
    <message>
        <source>to scan QR code Log in on your PC</source>
        <translation>to scan QR code Log in on your PC</translation>
    </message>
    <message>
        <source>Login with OM account</source>
        <translation>Login with OM account</translation>
    </message>
    <message>
        <source>Login with QJ account</source>
        <translation>Login with QJ account</translation>
    </message>
    <message>
        <source>Login with Facebook account</source>
        <translation>Login with Facebook account</translation>
    </message>
    <message>
        <source>Must fill in the username</source>
        <translation>Must fill in the username</translation>
    </message>
    <message>
        <source>Must fill in the password</source>
        <translation>Must fill in the password</translation>
    </message>
    <message>
        <source>手机号/邮箱</source>
        <translation>Phone or e-mail</translation>
    </message>
</context>
<context>
    <name>CUIVQMainFrame</name>
    <message>
        <source>Cameras</source>
        <translation>Cameras</translation>
    </message>
    <message>
        <source>Alerts</source>
        <translation>Alerts</translation>
    </message>
    <message>
        <source>Information</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>Download</source>
        <translation>Download</translation>
    </message>
    <message>
        <source>Feedback</source>
        <translation>Feedback</translation>
    </message>
    <message>
        <source>Store</source>
        <translation>Store</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>云存储</source>
        <translation>Cloud storage</translation>
    </message>
</context>
<context>
    <name>CUIVQRegister</name>
    <message>
        <source>Sign up for OM</source>
        <translation>Sign up for OM</translation>
    </message>
    <message>
        <source>Enter email</source>
        <translation>Enter email</translation>
    </message>
    <message>
        <source>Enter username</source>
        <translation>Enter username</translation>
    </message>
    <message>
        <source>Enter password</source>
        <translation>Enter password</translation>
    </message>
    <message>
        <source>Confirm new password</source>
        <translation>Confirm new password</translation>
    </message>
    <message>
        <source>Code (tap to refresh)</source>
        <translation>Code (tap to refresh)</translation>
    </message>
    <message>
        <source>Password format:8 - 16 characters long, use at least
three of the following types of characters: numbers, 
uppercase characters, lowercase characters, symbols</source>
        <translation>Password format:8 - 16 characters long, use at least
three of the following types of characters: numbers, 
uppercase characters, lowercase characters, symbols</translation>
    </message>
    <message>
        <source>Sign up</source>
        <translation>Sign up</translation>
    </message>
    <message>
        <source>I have read and agree to the </source>
        <translation>I have read and agree to the </translation>
    </message>
    <message>
        <source>Terms of Use</source>
        <translation>Terms of Use</translation>
    </message>
    <message>
        <source>An activation link has been sent to 
your email address.</source>
        <translation>An activation link has been sent to 
your email address.</translation>
    </message>
    <message>
        <source>No activation link?</source>
        <translation>No activation link?</translation>
    </message>
    <message>
        <source>Resend email</source>
        <translation>Resend email</translation>
    </message>
    <message>
        <source>Why didn&apos;t I receive verification email?</source>
        <translation>Why didn&apos;t I receive verification email?</translation>
    </message>
    <message>
        <source>Incorrect account format</source>
        <translation>Incorrect account format</translation>
    </message>
    <message>
        <source>Username can not more than 40</source>
        <translation>Username can not more than 40</translation>
    </message>
    <message>
        <source>Incorrect password format(length between 8-16)</source>
        <translation>Incorrect password format(length between 8-16)</translation>
    </message>
    <message>
        <source>Incorrect password format</source>
        <translation>Incorrect password format</translation>
    </message>
    <message>
        <source>Passwords do not match</source>
        <translation>Passwords do not match</translation>
    </message>
    <message>
        <source>Enter verification code</source>
        <translation>Enter verification code</translation>
    </message>
    <message>
        <source>Confirm your registration within 30 minutes
using the activation link sent to your email
%1</source>
        <translation>Confirm your registration within 30 minutes
using the activation link sent to your email
%1</translation>
    </message>
    <message>
        <source>Sign up Fail</source>
        <translation>Sign up Fail</translation>
    </message>
</context>
<context>
    <name>CUIVideoShowAlertMsg</name>
    <message>
        <source>lang_keyword_Activities</source>
        <translation>Activities</translation>
    </message>
    <message>
        <source>Close alarm video</source>
        <translation>Close alarm video</translation>
    </message>
    <message>
        <source>Previous</source>
        <translation>Previous</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>Play</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Next</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Mute</source>
        <translation>Mute</translation>
    </message>
    <message>
        <source>Unmute</source>
        <translation>Unmute</translation>
    </message>
    <message>
        <source>Restore</source>
        <translation>Restore</translation>
    </message>
    <message>
        <source>Full screen</source>
        <translation>Full screen</translation>
    </message>
    <message>
        <source>Activities</source>
        <translation>Activities</translation>
    </message>
    <message>
        <source>This activities has no video</source>
        <translation>This activities has no video</translation>
    </message>
    <message>
        <source>Unable to download</source>
        <translation>Unable to download</translation>
    </message>
    <message>
        <source>Unable to play this video</source>
        <translation>Unable to play this video</translation>
    </message>
    <message>
        <source>The link has expired, please retry after refreshing</source>
        <translation>The link has expired, please retry after refreshing</translation>
    </message>
    <message>
        <source>There&apos;s no more</source>
        <translation>There&apos;s no more</translation>
    </message>
    <message>
        <source>Once the alarming files are cancelled from the cloud
you will not be able to preview them anymore.</source>
        <translation>Once the alarming files are cancelled from the cloud
you will not be able to preview them anymore.</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>No</source>
        <translation>No</translation>
    </message>
    <message>
        <source>Delete Fail</source>
        <translation>Delete Fail</translation>
    </message>
    <message>
        <source>Success</source>
        <translation>Success</translation>
    </message>
    <message>
        <source>Failed</source>
        <translation>Failed</translation>
    </message>
</context>
<context>
    <name>CUIVideoShowMainWidget</name>
    <message>
        <source>Welcome to DO Rozu VO Diroviz! More features are coming soon...</source>
        <translation>Welcome to DO Rozu VO Diroviz! More features are coming soon...</translation>
    </message>
</context>
<context>
    <name>CVQCommonShowDlg</name>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>CVQLoginOAuth</name>
    <message>
        <source>Login with QJ account</source>
        <translation>Login with QJ account</translation>
    </message>
    <message>
        <source>Loading...</source>
        <translation>Loading...</translation>
    </message>
    <message>
        <source>Try again</source>
        <translation>Try again</translation>
    </message>
    <message>
        <source>Login with Facebook account</source>
        <translation>Login with Facebook account</translation>
    </message>
    <message>
        <source>Unable to load, please try again</source>
        <translation>Unable to load, please try again</translation>
    </message>
    <message>
        <source>The sign-in page&apos;s certificate is not trusted, please try again later</source>
        <translation>The sign-in page&apos;s certificate is not trusted, please try again later</translation>
    </message>
    <message>
        <source>The sign-in could not be completed, please try again</source>
        <translation>The sign-in could not be completed, please try again</translation>
    </message>
</context>
<context>
    <name>CVQUserInfoMgr</name>
    <message>
        <source>Smart Camera</source>
        <translation>Smart Camera</translation>
    </message>
    <message>
        <source>Pan-Tilt Camera</source>
        <translation>Pan-Tilt Camera</translation>
    </message>
</context>
<context>
    <name>CVideoShowFailWidgetGroupItem</name>
    <message>
        <source>The camera is offline, please reconnect it</source>
        <translation>The camera is offline, please reconnect it</translation>
    </message>
    <message>
        <source>%1(%2)</source>
        <translation>%1(%2)</translation>
    </message>
    <message>
        <source>Connection to this camera exceeded allowable limit
Please try again later(%1)</source>
        <translation>Connection to this camera exceeded allowable limit
Please try again later(%1)</translation>
    </message>
    <message>
        <source>The camera connection failed
please reconnect it(%1)</source>
        <translation>The camera connection failed
please reconnect it(%1)</translation>
    </message>
    <message>
        <source>Require PIN to access camera,enter your PIN</source>
        <translation>This camera requires a PIN. Enter your PIN.</translation>
    </message>
    <message>
        <source>Incorrect PIN. %1 attempted, %2 remaining.</source>
        <translation>Incorrect PIN. %1 attempted, %2 remaining.</translation>
    </message>
    <message>
        <source>You have entered an incorrect PIN code 5 times
Please try again in %1 minutes or reset the camera</source>
        <translation>You have entered an incorrect PIN code 5 times
Please try again in %1 minutes or reset the camera</translation>
    </message>
    <message>
        <source>Send Http Fail(%1)</source>
        <translation>Send Http Fail(%1)</translation>
    </message>
    <message>
        <source>The camera is off,please enable it in the VO Dedi Roz</source>
        <translation>The camera is off. Please turn it on in the VO Dedi Roz</translation>
    </message>
</context>
<context>
    <name>CVideoShowFailWidgetOne</name>
    <message>
        <source>The camera is off,please enable it in the VO Dedi Roz</source>
        <translation>The camera is off. Please turn it on in the VO Dedi Roz</translation>
    </message>
    <message>
        <source>Please insert a micro SD card for storage</source>
        <translation>Please insert a micro SD card for storage</translation>
    </message>
    <message>
        <source>Back to the live video</source>
        <translation>Back to the live video</translation>
    </message>
    <message>
        <source>No video found in the MicroSD card</source>
        <translation>No video found in the MicroSD card</translation>
    </message>
    <message>
        <source>No stored videos today</source>
        <translation>No stored videos today</translation>
    </message>
    <message>
        <source>Re-select the date</source>
        <translation>Re-select the date</translation>
    </message>
    <message>
        <source>or</source>
        <translation>or</translation>
    </message>
    <message>
        <source>All video in the MicroSD card have been played</source>
        <translation>All video in the MicroSD card have been played</translation>
    </message>
    <message>
        <source>The camera is offline, please reconnect it</source>
        <translation>The camera is offline, please reconnect it</translation>
    </message>
    <message>
        <source>%1(%2)</source>
        <translation>%1(%2)</translation>
    </message>
    <message>
        <source>Connection to this camera exceeded allowable limit
Please try again later(%1)</source>
        <translation>Connection to this camera exceeded allowable limit
Please try again later(%1)</translation>
    </message>
    <message>
        <source>The camera connection failed
please reconnect it(%1)</source>
        <translation>The camera connection failed
please reconnect it(%1)</translation>
    </message>
    <message>
        <source>Require PIN to access camera,enter your PIN</source>
        <translation>This camera requires a PIN. Enter your PIN.</translation>
    </message>
    <message>
        <source>Incorrect PIN. %1 attempted, %2 remaining.</source>
        <translation>Incorrect PIN. %1 attempted, %2 remaining.</translation>
    </message>
    <message>
        <source>You have entered an incorrect PIN code 5 times
Please try again in %1 minutes or reset the camera</source>
        <translation>You have entered an incorrect PIN code 5 times
Please try again in %1 minutes or reset the camera</translation>
    </message>
    <message>
        <source>Send Http Fail(%1)</source>
        <translation>Send Http Fail(%1)</translation>
    </message>
</context>
<context>
    <name>InstallProgramParts</name>
    <message>
        <source>The web page could not be opened:
no web browser was found on this computer.</source>
        <translation>The web page could not be opened:
no web browser was found on this computer.</translation>
    </message>
    <message>
        <source>The folder could not be opened:
no file manager was found on this computer.</source>
        <translation>The folder could not be opened:
no file manager was found on this computer.</translation>
    </message>
    <message>
        <source>The web page could not be opened:
the program that opens web pages on this computer reported a failure.</source>
        <translation>The web page could not be opened:
the program that opens web pages on this computer reported a failure.</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Get verification code fail</source>
        <translation>Get verification code fail</translation>
    </message>
    <message>
        <source>Must fill in the username</source>
        <translation>Must fill in the username</translation>
    </message>
    <message>
        <source>Invalid user id or password</source>
        <translation>Invalid user id or password</translation>
    </message>
    <message>
        <source>Must fill in the password</source>
        <translation>Must fill in the password</translation>
    </message>
    <message>
        <source>Account not activated</source>
        <translation>Account not activated</translation>
    </message>
    <message>
        <source>Login Fail</source>
        <translation>Login Fail</translation>
    </message>
    <message>
        <source>Send Http Fail(%1)</source>
        <translation>Send Http Fail(%1)</translation>
    </message>
    <message>
        <source>account format incorrect</source>
        <translation>account format incorrect</translation>
    </message>
    <message>
        <source>account invalid</source>
        <translation>account invalid</translation>
    </message>
    <message>
        <source>Account not exist</source>
        <translation>Account not exist</translation>
    </message>
    <message>
        <source>The email has been registered</source>
        <translation>The email has been registered</translation>
    </message>
    <message>
        <source>Incorrect password</source>
        <translation>Incorrect password</translation>
    </message>
    <message>
        <source>Invalid validation code</source>
        <translation>Invalid validation code</translation>
    </message>
    <message>
        <source>Verification code send fail</source>
        <translation>Verification code send fail</translation>
    </message>
    <message>
        <source>SMS Send too frequently</source>
        <translation>SMS Send too frequently</translation>
    </message>
    <message>
        <source>SMS Send Fail</source>
        <translation>SMS Send Fail</translation>
    </message>
    <message>
        <source>Email or Phone already binded</source>
        <translation>Email or Phone already binded</translation>
    </message>
    <message>
        <source>Your sign-in could not be saved on this computer, so you will have to sign in again next time. Check that the disk is not full.</source>
        <translation>Your sign-in could not be saved on this computer, so you will have to sign in again next time. Check that the disk is not full.</translation>
    </message>
    <message>
        <source>Send Http Fail</source>
        <translation>Send Http Fail</translation>
    </message>
    <message>
        <source>Wifi name can not be longer than 32 bytes</source>
        <translation>The Wi-Fi name cannot be longer than 32 bytes</translation>
    </message>
    <message>
        <source>Wifi password can not be longer than 64 bytes</source>
        <translation>The Wi-Fi password cannot be longer than 64 bytes</translation>
    </message>
    <message>
        <source>Motion Detection</source>
        <translation>Motion Detection</translation>
    </message>
    <message>
        <source>Human Figure Detection</source>
        <translation>Human Figure Detection</translation>
    </message>
    <message>
        <source>Gesture Recognition</source>
        <translation>Gesture Recognition</translation>
    </message>
    <message>
        <source>Baby Crying</source>
        <translation>Baby Crying</translation>
    </message>
    <message>
        <source>Motion Tracking Alerts</source>
        <translation>Motion Tracking Alerts</translation>
    </message>
    <message>
        <source>Panorama</source>
        <translation>Panorama</translation>
    </message>
    <message>
        <source>Abnormal sound</source>
        <translation>Abnormal sound</translation>
    </message>
    <message>
        <source>OM Photo Notification</source>
        <translation>OM Photo Notification</translation>
    </message>
    <message>
        <source>OM Video Notification</source>
        <translation>OM Video Notification</translation>
    </message>
    <message>
        <source>Voda Vozaderiz</source>
        <translation>Voda Vozaderiz</translation>
    </message>
    <message>
        <source>lang_keyword_cloudstoragebuycloudstorageinfoservicetimeonemonth</source>
        <translation>1 month</translation>
    </message>
    <message>
        <source>lang_keyword_cloudstoragebuycloudstorageinfoservicetimethreemonth</source>
        <translation>3 months</translation>
    </message>
    <message>
        <source>lang_keyword_cloudstoragebuycloudstorageinfoservicetimesixmonth</source>
        <translation>6 months</translation>
    </message>
    <message>
        <source>lang_keyword_cloudstoragebuycloudstorageinfoservicetimeoneyear</source>
        <translation>1 year</translation>
    </message>
    <message>
        <source>lang_keyword_cloudstoragebuycloudstorageinfoservicetimesamemonth</source>
        <translation>%1 months</translation>
    </message>
    <message>
        <source>Current service has expired.&lt;a href=&quot;cloudstoragewatchexpiredleadtobuy&quot;&gt;&lt;span style=&quot; text-decoration: underline; color:#C09D3A;&quot;&gt;Renew immediately&lt;/span&gt;&lt;/a&gt;</source>
        <translation>The current service has expired. &lt;a href=&quot;cloudstoragewatchexpiredleadtobuy&quot;&gt;&lt;span style=&quot; text-decoration: underline; color:#C09D3A;&quot;&gt;Renew now&lt;/span&gt;&lt;/a&gt;</translation>
    </message>
</context>
<context>
    <name>VQClient</name>
    <message>
        <source>ZA Viro Zedodo</source>
        <translation>ZA Viro Zedodo</translation>
    </message>
</context>
</TS>
