<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>CUIVQMainFrame</name>
    <message><source>Cameras</source><translation>摄像机</translation></message>
    <message><source>Alerts</source><translation>报警消息</translation></message>
    <message><source>Information</source><translation>设备信息</translation></message>
    <message><source>Download</source><translation>下载</translation></message>
    <message><source>Feedback</source><translation>意见反馈</translation></message>
    <message><source>Store</source><translation>商城</translation></message>
    <message><source>Settings</source><translation>设置</translation></message>
</context>
<context>
    <name>CVQCommonShowDlg</name>
    <message><source>OK</source><translation>确定</translation></message>
    <message><source>Cancel</source><translation>取消</translation></message>
</context>
<context>
    <name>QObject</name>
    <message><source>lang_keyword_cloudstoragebuycloudstorageinfoservicetimeonemonth</source><translation>一个月</translation></message>
    <message><source>lang_keyword_cloudstoragebuycloudstorageinfoservicetimethreemonth</source><translation>一季度</translation></message>
    <message><source>lang_keyword_cloudstoragebuycloudstorageinfoservicetimesixmonth</source><translation>半年</translation></message>
    <message><source>lang_keyword_cloudstoragebuycloudstorageinfoservicetimeoneyear</source><translation>一年</translation></message>
    <message><source>lang_keyword_cloudstoragebuycloudstorageinfoservicetimesamemonth</source><translation>%1个月</translation></message>
</context>
</TS>
