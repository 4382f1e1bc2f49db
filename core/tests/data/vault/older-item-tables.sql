-- Item tables as an older installation left them: the item table has no
-- updated_at column yet, field histories are partly plain, and a sync wrote
-- expiry and excluded values into each other's columns.
CREATE TABLE item(ID INTEGER PRIMARY KEY AUTOINCREMENT,uuid TEXT UNIQUE NOT NULL,created_at INTEGER,meta_updated_at INTEGER,field_updated_at INTEGER,title TEXT,subtitle TEXT,note TEXT,icon TEXT,favorite INTEGER DEFAULT 0,trashed INTEGER DEFAULT 0,archived INTEGER DEFAULT 0,deleted INTEGER DEFAULT 0,auto_submit INTEGER DEFAULT 1,form_data TEXT DEFAULT '',category TEXT,template TEXT,wearable INTEGER DEFAULT 0,usage_count INTEGER DEFAULT 0,last_used INTEGER,key BLOB,extra TEXT DEFAULT '');
CREATE TABLE itemfield(ID INTEGER PRIMARY KEY AUTOINCREMENT,item_uuid TEXT,item_field_uid INTEGER,label TEXT,value TEXT,deleted INTEGER,sensitive INTEGER,historical INTEGER,type TEXT,form_id TEXT,updated_at INTEGER,value_updated_at INTEGER,orde INTEGER,wearable INTEGER,history TEXT,initial TEXT,hash TEXT,strength INTEGER DEFAULT -1,algo_version INTEGER DEFAULT 0,expiry INTEGER DEFAULT 0,excluded INTEGER DEFAULT 0,pwned_check_time INTEGER DEFAULT 0,extra TEXT DEFAULT '',UNIQUE(item_uuid,item_field_uid) ON CONFLICT REPLACE);

INSERT INTO item(uuid,created_at,meta_updated_at,field_updated_at,title,subtitle,note,icon,category,template,key) VALUES
 ('11111111-1111-4111-8111-111111111111',1000,1500,1400,'Bank','alice','','','login','login.default',
  X'000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f202122232425262728292a2b'),
 ('22222222-2222-4222-8222-222222222222',2000,2600,2500,'Shop','bob','','','login','login.default',X''),
 ('33333333-3333-4333-8333-333333333333',3000,3700,3600,'Mail','carol','','','login','login.default',
  X'2b2a292827262524232221201f1e1d1c1b1a191817161514131211100f0e0d0c0b0a09080706050403020100');

INSERT INTO itemfield(item_uuid,item_field_uid,label,value,deleted,sensitive,historical,type,form_id,updated_at,value_updated_at,orde,wearable,history,expiry,excluded) VALUES
 -- a history with one plain and one already sealed entry (the sealed one must stay as it is)
 ('11111111-1111-4111-8111-111111111111',1,'Password','',0,0,1,'password','',1400,1400,1,0,
  '[{"value":"old secret","updated_at":1300},{"encrypted":true,"updated_at":1200,"value":"c0ffee"}]',0,0),
 -- a plain history of an item whose key is empty: it cannot be sealed
 ('22222222-2222-4222-8222-222222222222',1,'Password','',0,0,1,'password','',2500,2500,1,0,
  '[{"value":"kept plain","updated_at":2400}]',0,0),
 -- expiry holds the flag and excluded the date: swapped by a sync
 ('33333333-3333-4333-8333-333333333333',1,'Password','',0,0,1,'password','',3600,3600,1,0,'',1,0),
 ('33333333-3333-4333-8333-333333333333',2,'Pin','',0,0,1,'pin','',3600,3600,2,0,'',0,1728000000),
 -- a real flag in excluded and no expiry: correct, left alone
 ('33333333-3333-4333-8333-333333333333',3,'Code','',0,0,1,'pin','',3600,3600,3,0,'',0,1),
 -- an expiry date that is not a whole day and no flag: correct, left alone
 ('33333333-3333-4333-8333-333333333333',4,'Card','',0,0,1,'ccExpiry','',3600,3600,4,0,'',1728000123,0);
