-- The placeholder account every installation starts with.
insert into acc (acc, pwd, isdefault, isdelete) values ('test', '', 0, 0);
