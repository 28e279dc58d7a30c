<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>QObject</name>
    <message>
        <source>Tune Garden</source>
        <translation>曲园</translation>
    </message>
</context>
<context>
    <name>service::CommandLine</name>
    <message>
        <source>Startup mode.</source>
        <translation>启动模式。</translation>
    </message>
</context>
</TS>
