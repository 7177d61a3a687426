#!/usr/bin/env node
// Stands in for plasmashell's script engine behind dbus-send: runs the script
// of an org.kde.PlasmaShell.evaluateScript call against the desktops kept as
// JSON in $ZARVO_PLASMA_DESKTOPS, writes them back, and prints what the
// script printed the way "dbus-send --print-reply=literal" shows a string.
//
// Each desktop: {"id": 1, "wallpaperPlugin": "org.kde.image",
//                "config": {"Wallpaper/org.kde.image/General": {"Image": "..."}}}
'use strict';
const fs = require('fs');

const file = process.env.ZARVO_PLASMA_DESKTOPS;
const call = process.argv.slice(2);
const script = call.length > 0 ? call[call.length - 1] : '';
if (!file || !call.includes('org.kde.PlasmaShell.evaluateScript') || !script.startsWith('string:')) {
    process.exit(1);
}
const desktopsKept = JSON.parse(fs.readFileSync(file, 'utf8'));

function desktopObject(kept) {
    const group = (d) => d.currentConfigGroup.join('/');
    return {
        currentConfigGroup: [],
        get id() { return kept.id; },
        get wallpaperPlugin() { return kept.wallpaperPlugin; },
        set wallpaperPlugin(plugin) { kept.wallpaperPlugin = String(plugin); },
        get configKeys() { return Object.keys(kept.config[group(this)] || {}); },
        readConfig(key) {
            const values = kept.config[group(this)] || {};
            return key in values ? values[key] : '';
        },
        writeConfig(key, value) {
            const name = group(this);
            kept.config[name] = kept.config[name] || {};
            kept.config[name][key] = value;
        },
    };
}

let printed = '';
const shell = {
    desktops: () => desktopsKept.map(desktopObject),
    print: (text) => { printed += String(text) + '\n'; },
};
try {
    new Function('desktops', 'print', script.slice('string:'.length))(shell.desktops, shell.print);
} catch (error) {
    process.stderr.write(String(error) + '\n');
    process.exit(1);
}
fs.writeFileSync(file, JSON.stringify(desktopsKept, null, 1));
process.stdout.write('   ' + printed);
